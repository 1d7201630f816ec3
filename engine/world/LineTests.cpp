/*
 * Implements the segment tests. The box tests walk the six faces in the fixed kFaces order. The
 * axis-aligned box tests use FaceCrossing, and the faced box uses LineHitQuad. LineHitQuad and
 * LineHitTriangle both find the crossing with LineCrossPlane and then check it with
 * PointInTriangle. The helpers read and write a vector coordinate by axis index, where 0, 1 and 2
 * are x, y and z.
 */
#include "world/LineTests.h"

#include "world/Box.h"
#include "world/Frustum.h"

#include <cfloat>
#include <cmath>

namespace {

// This slack lets PointInTriangle reject near-degenerate triangles and accept points a little
// outside an edge.
constexpr float kTriangleTolerance = 0.00001f;
// A point counts as in the triangle while beta + gamma is at most this, which is 1 plus the edge
// slack.
constexpr float kTriangleEdgeLimit = 1.00001f;

float Axis(const VECTOR3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void SetAxis(VECTOR3& v, int axis, float value)
{
    if (axis == 0) v.x = value;
    else if (axis == 1) v.y = value;
    else v.z = value;
}

// The box faces in plane order as (axis, is the hi face).
struct AxisFace {
    int axis;
    bool hi;
};
// Each pair names a face: z lo, z hi, x lo, x hi, y lo, y hi.
constexpr AxisFace kFaces[BOX_FACE_COUNT] = {{2, false}, {2, true}, {0, false}, {0, true}, {1, false}, {1, true}};

bool WithinBounds(float value, float lo, float hi) { return lo <= value && value <= hi; }

// The point of s..e whose coordinate on axis is bound, when its other two coordinates lie
// within lo..hi.
bool FaceCrossing(const VECTOR3& lo, const VECTOR3& hi, int axis, float bound, const VECTOR3& s, const VECTOR3& e,
                  VECTOR3* out)
{
    // Callers pass this only when s and e lie strictly on opposite sides of bound, so the divisor
    // is never zero. For example, s.z = 0, e.z = 4 and bound 1 give t = 0.25.
    const float t = (bound - Axis(s, axis)) / (Axis(e, axis) - Axis(s, axis));
    VECTOR3 point = s + (e - s) * t;
    // The coordinate is set exactly to bound, so rounding in t cannot move the point off the face.
    SetAxis(point, axis, bound);
    for (int other = 0; other < 3; ++other) {
        if (other != axis && !WithinBounds(Axis(point, other), Axis(lo, other), Axis(hi, other))) return false;
    }
    *out = point;
    return true;
}

// Which two coordinates PointInTriangle compares, chosen by the normal's largest component.
void ProjectionAxes(const VECTOR3& normal, int* u, int* v)
{
    const float ax = std::fabs(normal.x);
    const float ay = std::fabs(normal.y);
    const float az = std::fabs(normal.z);
    const float largest = std::fmax(ax, std::fmax(ay, az));
    // The axis the normal leans on most is dropped. Ties go to x first, then y, so a normal of (1,
    // 1, 0) projects onto y and z.
    if (ax == largest) {
        *u = 1;
        *v = 2;
    } else if (ay == largest) {
        *u = 0;
        *v = 2;
    } else {
        *u = 0;
        *v = 1;
    }
}

} // namespace

int LineHitSphere(const VECTOR3& centre, float radius, const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    const VECTOR3 d = e - s;
    // These are the coefficients of |s + d t - centre|^2 = r^2. Here k works out as |s - centre|^2
    // - r^2.
    const float a = Dot(d, d);
    const float b = 2.0f * Dot(s - centre, d);
    const float k = Dot(centre, centre) + Dot(s, s) - 2.0f * Dot(centre, s) - radius * radius;
    const float disc = b * b - 4.0f * a * k;
    // The negated comparisons also reject NaN. A discriminant of zero (tangent) or a of zero (s
    // equal to e) is a miss.
    if (!(disc > 0.0f) || !(a > 0.0f)) return 0;
    const float q = std::sqrt(disc);
    // t1 is the smaller root, where the line enters the sphere.
    const float t1 = (-b - q) / (2.0f * a);
    if (t1 >= 0.0f && t1 <= 1.0f) {
        *out = s + d * t1;
        return 1;
    }
    const float t2 = (q - b) / (2.0f * a);
    // t1 was not in 0..1. Because t2 > t1, t2 in 0..1 means t1 < 0, so s is already inside and s
    // is the entry point.
    if (t2 >= 0.0f && t2 <= 1.0f) {
        *out = s;
        return 1;
    }
    // t1 >= 0 here means t1 > 1, so the sphere lies beyond e. t2 < 0 means it lies behind s.
    if (t1 >= 0.0f || t2 < 0.0f) return 0;
    *out = s;  // t1 < 0 and t2 > 1: the segment lies wholly inside
    return 1;
}

int LineHitBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    const VECTOR3& lo = box.corners[0];
    const VECTOR3& hi = box.corners[6];
    // The faces count as inside. A segment starting on the surface therefore reports s.
    if (WithinBounds(s.x, lo.x, hi.x) && WithinBounds(s.y, lo.y, hi.y) && WithinBounds(s.z, lo.z, hi.z)) {
        *out = s;
        return 1;
    }
    for (const AxisFace& face : kFaces) {
        const float sk = Axis(s, face.axis);
        const float ek = Axis(e, face.axis);
        const float bound = face.hi ? Axis(hi, face.axis) : Axis(lo, face.axis);
        // For example, for the lo face with bound 2, going from sk 1 to ek 3 enters, while going
        // from sk 2 to ek 3 does not, because that segment starts on the face and was caught above
        // as inside.
        const bool enters = face.hi ? (ek < bound && bound <= sk) : (sk < bound && bound <= ek);
        if (enters && FaceCrossing(lo, hi, face.axis, bound, s, e, out)) return 1;
    }
    return 0;
}

void LineExitBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    const VECTOR3& lo = box.corners[0];
    const VECTOR3& hi = box.corners[6];
    for (const AxisFace& face : kFaces) {
        const float sk = Axis(s, face.axis);
        const float ek = Axis(e, face.axis);
        const float bound = face.hi ? Axis(hi, face.axis) : Axis(lo, face.axis);
        // This mirrors the entering test: the segment must start on or inside the bound and end
        // strictly beyond it.
        const bool leaves = face.hi ? (sk <= bound && bound < ek) : (sk >= bound && bound > ek);
        if (leaves && FaceCrossing(lo, hi, face.axis, bound, s, e, out)) return;
    }
    *out = e;
}

int LineHitFacedBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    bool inside = true;
    // The loop stops at the first face plane that s is in front of.
    for (int face = 0; face < BOX_FACE_COUNT && inside; ++face) inside = PlaneValue(box.planes[face], s) <= 0.0f;
    if (inside) {
        *out = s;
        return 1;
    }
    for (int face = 0; face < BOX_FACE_COUNT; ++face) {
        const int* quad = BOX_FACE_CORNERS[face];
        // LineCrossPlane is one-sided, so only a face whose plane s is in front of can be hit.
        // That makes each hit an entry.
        if (LineHitQuad(box.corners[quad[0]], box.corners[quad[1]], box.corners[quad[2]], box.corners[quad[3]],
                        box.planes[face], s, e, out)) {
            return 1;
        }
    }
    return 0;
}

int LineCrossPlane(const VECTOR4& plane, const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    const float ds = PlaneValue(plane, s);
    const float de = PlaneValue(plane, e);
    if (!(ds > 0.0f) || !(de <= 0.0f)) return 0;
    // Since ds > 0 and de <= 0, the divisor is at least ds, so t lies in 0..1. For example, ds 3
    // and de -1 give t 0.75.
    const float t = ds / (ds - de);
    *out = s + (e - s) * t;
    return 1;
}

int PointInTriangle(const VECTOR3& p, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& normal)
{
    int u = 0;
    int v = 0;
    ProjectionAxes(normal, &u, &v);
    const float pu = Axis(p, u) - Axis(a, u);
    const float pv = Axis(p, v) - Axis(a, v);
    const float bu = Axis(b, u) - Axis(a, u);
    const float bv = Axis(b, v) - Axis(a, v);
    const float cu = Axis(c, u) - Axis(a, u);
    const float cv = Axis(c, v) - Axis(a, v);
    // This is twice the signed area of the projected triangle. For a = (0,0), b = (1,0), c = (0,1)
    // it is 1.
    const float det = cv * bu - cu * bv;
    if (!(std::fabs(det) > kTriangleTolerance)) return 0;
    const float beta = (pu * cv - pv * cu) / det;
    if (!(beta >= -kTriangleTolerance)) return 0;
    const float gamma = (pv * bu - pu * bv) / det;
    if (!(gamma >= -kTriangleTolerance)) return 0;
    // With the triangle above and p = (0.25, 0.25), beta and gamma are both 0.25, their sum is
    // 0.5, and the point is inside.
    return beta + gamma <= kTriangleEdgeLimit ? 1 : 0;
}

int LineHitQuad(const VECTOR3& q0, const VECTOR3& q1, const VECTOR3& q2, const VECTOR3& q3, const VECTOR4& plane,
                const VECTOR3& s, const VECTOR3& e, VECTOR3* out)
{
    VECTOR3 crossing;
    if (!LineCrossPlane(plane, s, e, &crossing)) return 0;
    const VECTOR3 normal = plane.XYZ();
    // The quad is split along the q0-q2 diagonal into two triangles.
    if (!PointInTriangle(crossing, q0, q1, q2, normal) && !PointInTriangle(crossing, q0, q2, q3, normal)) return 0;
    *out = crossing;
    return 1;
}

int LineHitTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& s, const VECTOR3& e,
                    VECTOR3* out)
{
    VECTOR3 normal = Cross(b - a, c - a);
    // A zero (or underflowing) normal has no plane: such a triangle is never hit, and its
    // normalisation would produce NaN.
    if (!(normal.LengthSquared() >= FLT_MIN)) return 0;
    normal.Normalize();
    VECTOR3 crossing;
    // w = -n·a puts a on the plane, and the plane's front is the side the normal points to.
    if (!LineCrossPlane(VECTOR4(normal, -Dot(normal, a)), s, e, &crossing)) return 0;
    if (!PointInTriangle(crossing, a, b, c, normal)) return 0;
    *out = crossing;
    return 1;
}
