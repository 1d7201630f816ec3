/*
 * Clips triangles and lines in homogeneous clip space against seven planes: w above a small
 * minimum, 0 <= z <= w, and x and y within [-w, w]. It then maps surviving vertices to screen
 * coordinates. A cut interpolates the position and every attribute linearly along the edge.
 * ToScreen divides by w, while PretransformedToScreen takes vertices already in screen space and
 * keeps their fourth component as 1 / w.
 */
#include "device/PrimitiveClipper.h"

#include <algorithm>

namespace {

constexpr int kPlaneCount = 7;
// Keeps vertices strictly in front of w = 0, so the later 1 / w stays finite.
constexpr float kMinimumW = 1e-6f;

float PlaneDistance(const ClipVertex& v, int plane)
{
    const float x = v.position[0], y = v.position[1], z = v.position[2], w = v.position[3];
    switch (plane) {
    // A distance of 0 or more means inside.
    case 0: return w - kMinimumW;
    case 1: return z;
    case 2: return w - z;
    case 3: return w + x;
    case 4: return w - x;
    case 5: return w + y;
    default: return w - y;
    }
}

bool Finite(const ClipVertex& v)
{
    // p - p is 0 for any finite float but NaN for an infinity or NaN, so either one rejects the
    // primitive.
    for (const float p : v.position)
        if (p - p != 0.0f) return false;
    return true;
}

ClipVertex Intersect(const ClipVertex& inside, float dInside, const ClipVertex& outside, float dOutside)
{
    // dInside >= 0 and dOutside < 0, so t lies in [0, 1). For example, distances 2 and -1 give t =
    // 2 / 3.
    const float t = dInside / (dInside - dOutside);
    ClipVertex result;
    for (int i = 0; i < 4; ++i) result.position[i] = inside.position[i] + t * (outside.position[i] - inside.position[i]);
    for (std::uint32_t i = 0; i < kAttributeCount; ++i)
        result.attributes[i] = inside.attributes[i] + t * (outside.attributes[i] - inside.attributes[i]);
    return result;
}

// One Sutherland-Hodgman pass over the closed polygon: each edge keeps its start if inside and
// adds the crossing point if it crosses. A convex polygon therefore gains at most one vertex per
// plane.
int ClipPolygonAgainst(const ClipVertex* in, int count, int plane, ClipVertex* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& current = in[i];
        const ClipVertex& next = in[(i + 1) % count];
        const float dCurrent = PlaneDistance(current, plane);
        const float dNext = PlaneDistance(next, plane);
        const bool currentIn = dCurrent >= 0.0f;
        const bool nextIn = dNext >= 0.0f;
        if (currentIn) out[written++] = current;
        if (currentIn && !nextIn) out[written++] = Intersect(current, dCurrent, next, dNext);
        if (!currentIn && nextIn) out[written++] = Intersect(next, dNext, current, dCurrent);
    }
    return written;
}

} // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClipVertex out[kMaxClippedVertices])
{
    if (!Finite(a) || !Finite(b) || !Finite(c)) return 0;
    ClipVertex scratch[kMaxClippedVertices];
    out[0] = a;
    out[1] = b;
    out[2] = c;
    int count = 3;
    // Stops once fewer than three vertices remain. A plane that every vertex lies inside is
    // skipped with no copy.
    for (int plane = 0; plane < kPlaneCount && count >= 3; ++plane) {
        bool allInside = true;
        for (int i = 0; i < count && allInside; ++i) allInside = PlaneDistance(out[i], plane) >= 0.0f;
        if (allInside) continue;
        count = ClipPolygonAgainst(out, count, plane, scratch);
        std::copy(scratch, scratch + count, out);
    }
    return count >= 3 ? count : 0;
}

bool ClipLine(const ClipVertex& a, const ClipVertex& b, ClipVertex out[2])
{
    if (!Finite(a) || !Finite(b)) return false;
    out[0] = a;
    out[1] = b;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        const float d0 = PlaneDistance(out[0], plane);
        const float d1 = PlaneDistance(out[1], plane);
        const bool in0 = d0 >= 0.0f, in1 = d1 >= 0.0f;
        // Both ends outside one plane puts the whole segment outside, since that plane's inside is
        // a half-space.
        if (!in0 && !in1) return false;
        if (in0 && !in1) out[1] = Intersect(out[0], d0, out[1], d1);
        else if (!in0 && in1) out[0] = Intersect(out[1], d1, out[0], d0);
    }
    return true;
}

ScreenVertex ToScreen(const ClipVertex& vertex, std::uint32_t width, std::uint32_t height)
{
    ScreenVertex screen;
    const double invW = 1.0 / static_cast<double>(vertex.position[3]);
    // x / w from -1 to 1 maps to 0 to width, and y is flipped so y / w = 1 lands on row 0. For
    // example, x / w = 0 gives width / 2.
    screen.x = (static_cast<double>(vertex.position[0]) * invW + 1.0) * 0.5 * static_cast<double>(width);
    screen.y = (1.0 - static_cast<double>(vertex.position[1]) * invW) * 0.5 * static_cast<double>(height);
    screen.z = static_cast<double>(vertex.position[2]) * invW;
    screen.invW = invW;
    std::copy(vertex.attributes, vertex.attributes + kAttributeCount, screen.attributes);
    return screen;
}

bool PretransformedToScreen(const ClipVertex& vertex, ScreenVertex& out)
{
    for (const float p : vertex.position)
        if (p - p != 0.0f) return false;
    // Rejects a w of 0, a negative w or NaN. The fourth component is already 1 / w and is kept as
    // invW.
    if (!(vertex.position[3] > 0.0f)) return false;
    out.x = vertex.position[0];
    out.y = vertex.position[1];
    out.z = vertex.position[2];
    out.invW = vertex.position[3];
    std::copy(vertex.attributes, vertex.attributes + kAttributeCount, out.attributes);
    return true;
}
