/*
 * Turns screen-space triangles and lines into fragments and hands each one to the pixel pipeline's
 * Shade. Triangle vertices are snapped to 1/256-pixel integers, so coverage is decided by exact
 * 64-bit edge functions. Those edge values also serve as barycentric weights, which Interpolate
 * turns into perspective-correct attributes. DrawTriangle also adds per-pixel texture-coordinate
 * derivatives from gradients that are constant over the triangle. Lines step along their major
 * axis in floating point and reuse Interpolate with a zero third weight. Every fragment lies in
 * columns [0, width) and rows [firstRow, endRow).
 */
#include "device/Rasterizer.h"

#include "device/DeviceMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Subpixel units per pixel. kHalfPixel is half a pixel in those units, so pixel i's centre is i *
// 256 + 128.
constexpr double kSubpixels = 256.0;
constexpr std::int64_t kHalfPixel = 128;
// Coordinates are clamped to +-65536 pixels before snapping, so snapped values stay within +-2^24
// and the products in Area and the edge functions fit in 64 bits.
constexpr double kGuard = 65536.0;

// v - v is 0 for every finite v and NaN for NaN or an infinity, so this is false exactly for
// non-finite values.
bool Finite(double v)
{
    return v - v == 0.0;
}

double Limit(double v)
{
    return v < -kGuard ? -kGuard : (v > kGuard ? kGuard : v);
}

// Rounds to the nearest 1/256 pixel, with halves going up: 10.3 px gives floor(2636.8 + 0.5) =
// 2637.
std::int64_t Snap(double v)
{
    return static_cast<std::int64_t>(std::floor(Limit(v) * kSubpixels + 0.5));
}

// Division that rounds towards minus infinity, unlike C++ truncation: FloorDiv(-3, 2) is -2 where
// -3 / 2 is -1. Callers pass d = 256.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}

struct SnappedPoint {
    std::int64_t x, y;
};

// Stops at the first vertex with a non-finite x or y; out may then be partly written and is not
// used by callers.
bool SnapAll(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, SnappedPoint out[3])
{
    const ScreenVertex* vertices[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        if (!Finite(vertices[i]->x) || !Finite(vertices[i]->y)) return false;
        out[i] = {Snap(vertices[i]->x), Snap(vertices[i]->y)};
    }
    return true;
}

// Cross product of the two edges leaving p[0], in (1/256 pixel)^2 units; positive when p0, p1, p2
// run clockwise on screen with y down.
std::int64_t Area(const SnappedPoint p[3])
{
    return (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
}

} // namespace

std::int64_t Rasterizer::SnappedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    SnappedPoint p[3];
    return SnapAll(a, b, c, p) ? Area(p) : 0;
}

// The weights are screen-space barycentrics that sum to 1. Each is scaled by its vertex's 1/w, and
// dividing the weighted attribute sums by q = sum(b_k / w_k) gives perspective-correct values,
// with 1/q as the pixel's w. If q is not a positive finite number, the plain weights are used with
// q = 1, so attributes fall back to screen-linear and eyeW becomes 1.
void Rasterizer::Interpolate(const ScreenVertex* const vertices[3], const double weights[3], Fragment& fragment) const
{
    double perspective[3];
    double q = 0.0;
    for (int k = 0; k < 3; ++k) {
        perspective[k] = weights[k] * vertices[k]->invW;
        q += perspective[k];
    }
    if (!(q > 0.0) || !Finite(q)) {
        for (int k = 0; k < 3; ++k) perspective[k] = weights[k];
        q = 1.0;
    }
    // Depth uses the unscaled weights, so it stays linear in screen space.
    fragment.z = weights[0] * vertices[0]->z + weights[1] * vertices[1]->z + weights[2] * vertices[2]->z;
    fragment.eyeW = 1.0 / q;
    for (std::uint32_t i = 0; i < kAttributeCount; ++i) {
        const double sum = perspective[0] * vertices[0]->attributes[i] + perspective[1] * vertices[1]->attributes[i] +
                           perspective[2] * vertices[2]->attributes[i];
        fragment.attributes[i] = devicemath::ToFloat(sum / q);
    }
}

void Rasterizer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    SnappedPoint p[3];
    if (!SnapAll(a, b, c, p)) return;
    const std::int64_t area = Area(p);
    // Only clockwise (positive-area) snapped triangles draw; a zero-width target or an empty row
    // band draws nothing.
    if (area <= 0 || m_width == 0 || m_endRow <= m_firstRow) return;
    const ScreenVertex* const vertices[3] = {&a, &b, &c};

    const std::int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    const std::int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    // Pixels whose centres fall inside the snapped bounding box: first = ceil((min - 128) / 256),
    // last = floor((max - 128) / 256). For example, minX 300 gives ceil(172 / 256) = 1 (centre
    // 384) and maxX 900 gives floor(772 / 256) = 3 (centre 896). The range is then clamped to the
    // target's columns and the band's rows.
    const std::int64_t firstX = std::max<std::int64_t>(0, -FloorDiv(-(minX - kHalfPixel), 256));
    const std::int64_t lastX = std::min<std::int64_t>(m_width - 1, FloorDiv(maxX - kHalfPixel, 256));
    const std::int64_t firstY = std::max<std::int64_t>(m_firstRow, -FloorDiv(-(minY - kHalfPixel), 256));
    const std::int64_t lastY = std::min<std::int64_t>(std::int64_t{m_endRow} - 1, FloorDiv(maxY - kHalfPixel, 256));
    if (firstX > lastX || firstY > lastY) return;

    // Edge k runs from vertex k + 1 to vertex k + 2 and is 0 on vertex k's opposite side.
    std::int64_t dx[3], dy[3], bias[3], rowStart[3];
    double gradientX[3], gradientY[3];
    const auto areaValue = static_cast<double>(area);
    const std::int64_t startX = firstX * 256 + kHalfPixel, startY = firstY * 256 + kHalfPixel;
    for (int k = 0; k < 3; ++k) {
        const SnappedPoint& from = p[(k + 1) % 3];
        const SnappedPoint& to = p[(k + 2) % 3];
        dx[k] = to.x - from.x;
        dy[k] = to.y - from.y;
        // Top-left rule: with y down and clockwise order, an edge going up (dy < 0) is a left edge
        // and a horizontal edge going right is a top edge. Those accept a centre lying exactly on
        // them (bias 0); other edges need a value of at least 1 (bias -1), so a pixel on a shared
        // edge goes to exactly one of the two triangles.
        const bool topLeft = dy[k] < 0 || (dy[k] == 0 && dx[k] > 0);
        bias[k] = topLeft ? 0 : -1;
        // Edge value at the first pixel centre, measured from the edge's start. It equals area at
        // vertex k and 0 along edge k, so edge / area is vertex k's barycentric weight.
        rowStart[k] = dx[k] * (startY - from.y) - dy[k] * (startX - from.x);
        // Change in vertex k's weight per one-pixel step in x and in y.
        gradientX[k] = static_cast<double>(-dy[k] * 256) / areaValue;
        gradientY[k] = static_cast<double>(dx[k] * 256) / areaValue;
    }
    // Screen derivatives of the perspective numerators of the texture coordinates.
    double qX = 0.0, qY = 0.0, numeratorX[4] = {0, 0, 0, 0}, numeratorY[4] = {0, 0, 0, 0};
    // q = sum(b_k / w_k) and N_t = sum(b_k * u_t / w_k) are linear in screen space, so their
    // per-pixel gradients are constant over the triangle. Only the four coordinates of stages 0
    // and 1 are covered.
    for (int k = 0; k < 3; ++k) {
        qX += gradientX[k] * vertices[k]->invW;
        qY += gradientY[k] * vertices[k]->invW;
        for (int t = 0; t < 4; ++t) {
            numeratorX[t] += gradientX[k] * vertices[k]->invW * vertices[k]->attributes[kAttrTex0U + t];
            numeratorY[t] += gradientY[k] * vertices[k]->invW * vertices[k]->attributes[kAttrTex0U + t];
        }
    }

    Fragment fragment{};
    for (std::int64_t y = firstY; y <= lastY; ++y) {
        std::int64_t edge[3] = {rowStart[0], rowStart[1], rowStart[2]};
        for (std::int64_t x = firstX; x <= lastX; ++x) {
            if (edge[0] + bias[0] >= 0 && edge[1] + bias[1] >= 0 && edge[2] + bias[2] >= 0) {
                const double weights[3] = {static_cast<double>(edge[0]) / areaValue,
                                           static_cast<double>(edge[1]) / areaValue,
                                           static_cast<double>(edge[2]) / areaValue};
                fragment.x = static_cast<std::uint32_t>(x);
                fragment.y = static_cast<std::uint32_t>(y);
                Interpolate(vertices, weights, fragment);
                const double q = 1.0 / fragment.eyeW;
                for (std::uint32_t stage = 0; stage < kDeviceStageCount; ++stage) {
                    for (int axis = 0; axis < 2; ++axis) {
                        const int t = static_cast<int>(2 * stage) + axis;
                        const double value = fragment.attributes[kAttrTex0U + t];
                        // Quotient rule: from u = N / q, du/dx = (dN/dx - u * dq/dx) / q. Entries
                        // 0..1 hold the x derivatives of u and v, and entries 2..3 the y
                        // derivatives.
                        fragment.texGradient[stage][axis] = devicemath::ToFloat((numeratorX[t] - value * qX) / q);
                        fragment.texGradient[stage][2 + axis] = devicemath::ToFloat((numeratorY[t] - value * qY) / q);
                    }
                }
                m_pipeline.Shade(fragment);
            }
            // Moving one pixel right changes each edge function by exactly -dy * 256.
            for (int k = 0; k < 3; ++k) edge[k] -= dy[k] * 256;
        }
        // Moving one row down adds dx * 256 to each row's starting edge value.
        for (int k = 0; k < 3; ++k) rowStart[k] += dx[k] * 256;
    }
}

void Rasterizer::DrawLine(const ScreenVertex& a, const ScreenVertex& b)
{
    // Non-finite endpoints draw nothing, and neither does a line whose clamped ends coincide.
    if (!Finite(a.x) || !Finite(a.y) || !Finite(b.x) || !Finite(b.y)) return;
    const double ax = Limit(a.x), ay = Limit(a.y), bx = Limit(b.x), by = Limit(b.y);
    const double dx = bx - ax, dy = by - ay;
    if (dx == 0.0 && dy == 0.0) return;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? ax : ay, end = xMajor ? bx : by, delta = xMajor ? dx : dy;
    const double other = xMajor ? ay : ax, otherDelta = xMajor ? dy : dx;
    const double low = xMajor ? 0.0 : static_cast<double>(m_firstRow);
    const double limit = static_cast<double>(xMajor ? m_width : m_endRow) - 1.0;
    // Centres i + 0.5 in [start, end) going up, or in (end, start] going down.
    double first = delta > 0.0 ? std::ceil(start - 0.5) : std::floor(end - 0.5) + 1.0;
    double last = delta > 0.0 ? std::ceil(end - 0.5) - 1.0 : std::floor(start - 0.5);
    // Only the major axis is clamped to the target or band here; the minor axis is checked pixel
    // by pixel in the loop.
    first = std::max(first, low);
    last = std::min(last, limit);
    // The third entry only fills Interpolate's three slots; its weight is always 0.
    const ScreenVertex* const vertices[3] = {&a, &b, &b};
    // texGradient is never set for lines, so it keeps the zero from this initialisation.
    Fragment fragment{};
    const double otherLow = xMajor ? static_cast<double>(m_firstRow) : 0.0;
    const double otherLimit = static_cast<double>(xMajor ? m_endRow : m_width);
    for (double i = first; i <= last; i += 1.0) {
        // t is the fraction of the way along the line at this centre, in [0, 1), and the floor of
        // the minor coordinate there picks the pixel.
        const double t = (i + 0.5 - start) / delta;
        const double across = std::floor(other + t * otherDelta);
        if (!(across >= otherLow && across < otherLimit)) continue;
        fragment.x = static_cast<std::uint32_t>(xMajor ? i : across);
        fragment.y = static_cast<std::uint32_t>(xMajor ? across : i);
        const double weights[3] = {1.0 - t, t, 0.0};
        Interpolate(vertices, weights, fragment);
        m_pipeline.Shade(fragment);
    }
}
