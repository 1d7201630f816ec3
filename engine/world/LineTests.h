#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

struct BOX;

// Segment tests in single precision. A segment runs from s to e; a test that reports a point
// writes it to *out and returns 1 on a hit, 0 otherwise (and then leaves *out alone unless
// said). Planes are (n, w) with n·p + w > 0 in front (outside) and <= 0 behind (inside).

// The entry point of s..e into the sphere, or s when s lies inside. A tangent segment, a
// zero-length segment and a sphere wholly behind s or beyond e are not hit.
int LineHitSphere(const VECTOR3& centre, float radius, const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// Axis-aligned test against corners 0 (lo) and 6 (hi): s when s lies within lo..hi (faces
// included), else the first face, in plane order, that the segment enters through.
int LineHitBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// Exact for rotated boxes: s when s is behind all six face planes, else the first face, in
// plane order, whose quad the segment enters through.
int LineHitFacedBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// Always writes *out: the point where s..e leaves the axis-aligned box lo..hi through the
// first face in plane order, or e when no face is left through (e inside the box).
void LineExitBox(const BOX& box, const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// One-sided: a hit only when s is strictly in front and e on or behind the plane.
int LineCrossPlane(const VECTOR4& plane, const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// 1 when p, projected on the coordinate plane that normal faces most, lies in triangle abc,
// its edges and 0.00001 beyond them included. A triangle whose projected doubled area is at
// most 0.00001 contains nothing.
int PointInTriangle(const VECTOR3& p, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& normal);

// The crossing of the face plane when it lies in triangle q0 q1 q2 or q0 q2 q3.
int LineHitQuad(const VECTOR3& q0, const VECTOR3& q1, const VECTOR3& q2, const VECTOR3& q3, const VECTOR4& plane,
                const VECTOR3& s, const VECTOR3& e, VECTOR3* out);

// Hit only from the side (b - a) x (c - a) points to. A triangle of zero area is never hit.
int LineHitTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& s, const VECTOR3& e,
                    VECTOR3* out);
