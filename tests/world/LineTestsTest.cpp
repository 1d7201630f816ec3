/*
 * Tests segment intersection against spheres, axis-aligned boxes, box exits, rotated boxes,
 * one-sided planes, triangles and quads. It also tests point-in-triangle and TransformBox, using
 * cases whose answers can be worked by hand. Each case runs a segment from start to end. Hit tests
 * return 1 with the first contact point, or 0 for a miss. The output starts at the kUntouched
 * sentinel so that ExpectResult can check a miss writes nothing. A segment starting inside a solid
 * hits at its start. Planes and triangles count only crossings from the front of their normal.
 */
#include "core/Matrix44.h"
#include "world/Box.h"
#include "world/Frustum.h"
#include "world/LineTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kNear = 1e-4f;
// The sentinel lies far from every expected point, so a stray write is always noticed.
const VECTOR3 kUntouched{-777.0f, -777.0f, -777.0f};

void ExpectPoint(const VECTOR3& expected, const VECTOR3& actual, const char* name)
{
    EXPECT_NEAR(expected.x, actual.x, kNear) << name;
    EXPECT_NEAR(expected.y, actual.y, kNear) << name;
    EXPECT_NEAR(expected.z, actual.z, kNear) << name;
}

// A point-carrying test answers 0 and leaves the output alone, or 1 and the expected point.
void ExpectResult(int hit, const VECTOR3& out, bool expectHit, const VECTOR3& expected, const char* name)
{
    // ASSERT in a void helper returns only from the helper. On a wrong hit count the point check
    // is skipped and the calling loop goes on to the next case.
    ASSERT_EQ(expectHit ? 1 : 0, hit) << name;
    if (expectHit) ExpectPoint(expected, out, name);
    else ExpectPoint(kUntouched, out, name);
}

// In row-vector form a point (x, y, z) maps to (x cos + z sin, y, z cos - x sin). A quarter turn
// therefore gives (z, y, -x).
MATRIX44 RotationY(float radians)
{
    MATRIX44 m = MATRIX44_IDENTITY;
    m.m[0][0] = std::cos(radians);
    m.m[0][2] = -std::sin(radians);
    m.m[2][0] = std::sin(radians);
    m.m[2][2] = std::cos(radians);
    return m;
}

struct SegmentCase {
    const char* name;
    VECTOR3 start;
    VECTOR3 end;
    bool hit;
    VECTOR3 point;
};

TEST(LineHitSphere, AnalyticCases)
{
    const VECTOR3 centre{0.0f, 0.0f, 0.0f};
    // Unit sphere at the origin. A tangent segment counts as a miss, while a segment ending
    // exactly on the surface counts as a hit.
    const SegmentCase cases[] = {
        {"through the centre enters at the near side", {-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},
        {"tangent never hits", {-5, 1, 0}, {5, 1, 0}, false, {}},
        {"zero length inside never hits", {0, 0, 0}, {0, 0, 0}, false, {}},
        {"zero length outside never hits", {3, 0, 0}, {3, 0, 0}, false, {}},
        {"starts inside and leaves: hit at the start", {0, 0.5f, 0}, {0, 5, 0}, true, {0, 0.5f, 0}},
        {"wholly inside: hit at the start", {-0.5f, 0, 0}, {0.5f, 0, 0}, true, {-0.5f, 0, 0}},
        {"sphere behind the start", {2, 0, 0}, {5, 0, 0}, false, {}},
        {"sphere beyond the end", {-5, 0, 0}, {-2, 0, 0}, false, {}},
        {"ends on the surface", {-5, 0, 0}, {-1, 0, 0}, true, {-1, 0, 0}},
        {"diagonal miss", {-5, 2, 0}, {5, 2, 0}, false, {}},
    };
    for (const SegmentCase& c : cases) {
        VECTOR3 out = kUntouched;
        ExpectResult(LineHitSphere(centre, 1.0f, c.start, c.end, &out), out, c.hit, c.point, c.name);
    }
    VECTOR3 out = kUntouched;
    // Centre y = 5 and radius 2, so a segment rising from y = 0 enters at y = 5 - 2 = 3.
    ASSERT_EQ(1, LineHitSphere({10, 5, 0}, 2.0f, {10, 0, 0}, {10, 10, 0}, &out));
    ExpectPoint({10, 3, 0}, out, "offset sphere");
}

TEST(LineHitBox, AnalyticCases)
{
    // The cube spans 0..2 on every axis.
    const BOX box = MakeBox({0, 0, 0}, {2, 2, 2});
    // In the edge case, x and y both reach 0 halfway along the segment, at (0, 0, 1).
    const SegmentCase cases[] = {
        {"enters the lo x face", {-1, 1, 1}, {3, 1, 1}, true, {0, 1, 1}},
        {"enters the hi y face", {1, 5, 1}, {1, -5, 1}, true, {1, 2, 1}},
        {"enters the hi z face", {1, 1, 9}, {1, 1, 1}, true, {1, 1, 2}},
        {"starts on a face: counts as inside", {0, 1, 1}, {-5, 1, 1}, true, {0, 1, 1}},
        {"starts inside", {1, 1, 1}, {9, 9, 9}, true, {1, 1, 1}},
        {"passes above", {-1, 3, 1}, {3, 3, 1}, false, {}},
        {"points away", {-1, 1, 1}, {-3, 1, 1}, false, {}},
        {"ends on the face", {-1, 1, 1}, {0, 1, 1}, true, {0, 1, 1}},
        {"enters on an edge", {-1, -1, 1}, {1, 1, 1}, true, {0, 0, 1}},
        {"stops short", {-3, 1, 1}, {-1, 1, 1}, false, {}},
    };
    for (const SegmentCase& c : cases) {
        VECTOR3 out = kUntouched;
        ExpectResult(LineHitBox(box, c.start, c.end, &out), out, c.hit, c.point, c.name);
    }
}

TEST(LineExitBox, LeavesThroughTheFaceOrYieldsTheEnd)
{
    const BOX box = MakeBox({0, 0, 0}, {2, 2, 2});
    // LineExitBox's return value is not checked here; only the point is. In the slanted case the
    // direction is (0, 2, 2), so y reaches 2 at t = 0.5, where z = 2.
    const SegmentCase cases[] = {
        {"leaves through hi x", {1, 1, 1}, {5, 1, 1}, true, {2, 1, 1}},
        {"leaves through lo z", {1, 1, 1}, {1, 1, -3}, true, {1, 1, 0}},
        {"leaves through hi y at a slant", {1, 1, 1}, {1, 3, 3}, true, {1, 2, 2}},
        {"stays inside: the end", {1, 1, 1}, {1.5f, 1.5f, 1.5f}, true, {1.5f, 1.5f, 1.5f}},
        {"ends on a face: the end", {1, 1, 1}, {2, 1, 1}, true, {2, 1, 1}},
    };
    for (const SegmentCase& c : cases) {
        VECTOR3 out = kUntouched;
        LineExitBox(box, c.start, c.end, &out);
        ExpectPoint(c.point, out, c.name);
    }
}

TEST(LineHitFacedBox, IsExactForRotatedBoxes)
{
    // The cube -1..1 turned 45 degrees about y and moved to x = 10: in the xz plane it is the
    // square |x - 10| + |z| <= sqrt(2).
    BOX box;
    // A 45-degree turn, then row 3 carries the move to x = 10.
    MATRIX44 transform = RotationY(0.78539816f);
    transform.m[3][0] = 10.0f;
    TransformBox(box, MakeBox({-1, -1, -1}, {1, 1, 1}), transform);
    const float r = std::sqrt(2.0f);
    // At z = 0.2 the square allows |x - 10| <= r - 0.2, so entry is at x = 10 + 0.2 - r, about
    // 8.786. At z = 1.3 the square starts at x = 10 - (r - 1.3), about 9.886, beyond the segment's
    // end at 8.9. An axis-aligned box around the turned cube spans x from 8.586 and z to 1.414, so
    // it would catch that segment.
    const SegmentCase cases[] = {
        {"enters a slanted face", {0, 0, 0.2f}, {20, 0, 0.2f}, true, {10 + 0.2f - r, 0, 0.2f}},
        {"from the other side", {20, 0, -0.2f}, {0, 0, -0.2f}, true, {10 + r - 0.2f, 0, -0.2f}},
        {"from above through the top", {10, 5, 0}, {10, -5, 0}, true, {10, 1, 0}},
        {"starts inside", {10, 0, 0}, {30, 0, 0}, true, {10, 0, 0}},
        {"misses the corner an axis-aligned box would catch", {0, 0, 1.3f}, {8.9f, 0, 1.3f}, false, {}},
        {"passes beside", {0, 0, 1.5f}, {20, 0, 1.5f}, false, {}},
    };
    for (const SegmentCase& c : cases) {
        VECTOR3 out = kUntouched;
        ExpectResult(LineHitFacedBox(box, c.start, c.end, &out), out, c.hit, c.point, c.name);
    }
}

TEST(LineCrossPlane, IsOneSided)
{
    // For the ground plane the plane value is y, so the front is y > 0. A segment only counts when
    // it crosses from the front to behind.
    const VECTOR4 ground{0, 1, 0, 0};
    const SegmentCase cases[] = {
        {"from the front to behind", {1, 2, 3}, {1, -2, 3}, true, {1, 0, 3}},
        {"from behind to the front", {1, -2, 3}, {1, 2, 3}, false, {}},
        {"starts on the plane", {1, 0, 3}, {1, -2, 3}, false, {}},
        {"ends on the plane", {1, 4, 3}, {1, 0, 3}, true, {1, 0, 3}},
        {"stays in front", {0, 4, 0}, {9, 1, 0}, false, {}},
    };
    for (const SegmentCase& c : cases) {
        VECTOR3 out = kUntouched;
        ExpectResult(LineCrossPlane(ground, c.start, c.end, &out), out, c.hit, c.point, c.name);
    }
}

TEST(LineHitTriangle, HitsFromTheNormalSideOnly)
{
    // (b - a) x (c - a) = +Y.
    const VECTOR3 a{0, 0, 0};
    const VECTOR3 b{0, 0, 1};
    const VECTOR3 c{1, 0, 0};
    // The long edge runs from b to c through (0.5, 0, 0.5), and a crossing on that edge counts as
    // a hit.
    const SegmentCase cases[] = {
        {"from above through the inside", {0.25f, 1, 0.25f}, {0.25f, -1, 0.25f}, true, {0.25f, 0, 0.25f}},
        {"from below", {0.25f, -1, 0.25f}, {0.25f, 1, 0.25f}, false, {}},
        {"beside the triangle", {2, 1, 2}, {2, -1, 2}, false, {}},
        {"through the long edge", {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, true, {0.5f, 0, 0.5f}},
        {"starts on the plane", {0.25f, 0, 0.25f}, {0.25f, -1, 0.25f}, false, {}},
        {"ends on the plane", {0.25f, 1, 0.25f}, {0.25f, 0, 0.25f}, true, {0.25f, 0, 0.25f}},
    };
    for (const SegmentCase& s : cases) {
        VECTOR3 out = kUntouched;
        ExpectResult(LineHitTriangle(a, b, c, s.start, s.end, &out), out, s.hit, s.point, s.name);
    }
}

TEST(LineHitTriangle, DegenerateTrianglesAreNeverHitAndWriteNothing)
{
    struct Degenerate {
        const char* name;
        VECTOR3 a, b, c;
    };
    // In the tolerance case the probe at (0.0002, 0.0002) lies inside the tiny triangle, so only
    // the area check can reject it. In the last case the normal 1e-30 x 1e-30 underflows to zero
    // in float.
    const Degenerate cases[] = {
        {"one point", {0.1f, 0, 0.1f}, {0.1f, 0, 0.1f}, {0.1f, 0, 0.1f}},
        {"collinear", {0, 0, 0}, {0.5f, 0, 0.5f}, {1, 0, 1}},
        {"area below the tolerance", {0, 0, 0}, {0, 0, 0.001f}, {0.001f, 0, 0}},
        {"underflowing normal", {0, 0, 0}, {0, 0, 1e-30f}, {1e-30f, 0, 0}},
    };
    for (const Degenerate& d : cases) {
        VECTOR3 out = kUntouched;
        EXPECT_EQ(0, LineHitTriangle(d.a, d.b, d.c, {0.0002f, 1, 0.0002f}, {0.0002f, -1, 0.0002f}, &out)) << d.name;
        ExpectPoint(kUntouched, out, d.name);
    }
}

TEST(PointInTriangle, EdgesCountWithinTheTolerance)
{
    const VECTOR3 a{0, 0, 0};
    const VECTOR3 b{1, 0, 0};
    const VECTOR3 c{0, 1, 0};
    const VECTOR3 normal{0, 0, 1};
    struct PointCase {
        const char* name;
        VECTOR3 p;
        int inside;
    };
    // The edge offsets bound the tolerance. 5e-6 outside the x edge still counts but 1e-4 does
    // not. Along the long edge x + y = 1.000004 counts but 1.0001 does not. A normal of +z makes
    // the test ignore z.
    const PointCase cases[] = {
        {"inside", {0.25f, 0.25f, 0}, 1},
        {"on a corner", {0, 0, 0}, 1},
        {"on the long edge", {0.5f, 0.5f, 0}, 1},
        {"just beyond the x edge, within tolerance", {-0.000005f, 0.5f, 0}, 1},
        {"beyond the x edge", {-0.0001f, 0.5f, 0}, 0},
        {"just beyond the long edge, within tolerance", {0.5f, 0.500004f, 0}, 1},
        {"beyond the long edge", {0.5f, 0.5001f, 0}, 0},
        {"far outside", {3, 3, 0}, 0},
        {"off the plane counts by projection", {0.25f, 0.25f, 7}, 1},
    };
    for (const PointCase& pc : cases) EXPECT_EQ(pc.inside, PointInTriangle(pc.p, a, b, c, normal)) << pc.name;
}

TEST(PointInTriangle, ProjectionTiesPreferXThenY)
{
    // A triangle in the plane x = y: with the normal (1, 1, 0) the test projects on (y, z),
    // where the triangle still has area.
    const VECTOR3 a{0, 0, 0};
    const VECTOR3 b{1, 1, 0};
    const VECTOR3 c{0, 0, 1};
    // With |nx| = |ny| the test drops x and projects on (y, z). There the corners become (0, 0),
    // (1, 0) and (0, 1), and the point (0.25, 0.25) is inside.
    EXPECT_EQ(1, PointInTriangle({0.25f, 0.25f, 0.25f}, a, b, c, {1, -1, 0}));
    EXPECT_EQ(1, PointInTriangle({0.25f, 0.25f, 0.25f}, a, b, c, {1, 1, 0}));
    // Projected on (x, y) the same triangle is a line and contains nothing.
    EXPECT_EQ(0, PointInTriangle({0.25f, 0.25f, 0.25f}, a, b, c, {0.5f, 0.5f, 1}));
}

TEST(LineHitQuad, TestsBothHalves)
{
    const VECTOR3 q0{0, 0, 0};
    const VECTOR3 q1{0, 1, 0};
    const VECTOR3 q2{1, 1, 0};
    const VECTOR3 q3{1, 0, 0};
    // The two probes lie on opposite sides of the q0 to q2 diagonal, so each half of the quad is
    // exercised. Segments going from z = -1 to z = 1 approach the plane from its front.
    const VECTOR4 plane{0, 0, -1, 0};  // faces -Z
    VECTOR3 out = kUntouched;
    ASSERT_EQ(1, LineHitQuad(q0, q1, q2, q3, plane, {0.2f, 0.8f, -1}, {0.2f, 0.8f, 1}, &out));
    ExpectPoint({0.2f, 0.8f, 0}, out, "first half");
    ASSERT_EQ(1, LineHitQuad(q0, q1, q2, q3, plane, {0.8f, 0.2f, -1}, {0.8f, 0.2f, 1}, &out));
    ExpectPoint({0.8f, 0.2f, 0}, out, "second half");
    // The earlier hits wrote out, so it is reset before the misses. The second miss comes from
    // behind the plane.
    out = kUntouched;
    EXPECT_EQ(0, LineHitQuad(q0, q1, q2, q3, plane, {1.5f, 0.2f, -1}, {1.5f, 0.2f, 1}, &out));
    EXPECT_EQ(0, LineHitQuad(q0, q1, q2, q3, plane, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, &out));
    ExpectPoint(kUntouched, out, "misses leave the output alone");
}

TEST(TransformBox, CarriesCornersAndFacePlanes)
{
    BOX box;
    MATRIX44 transform = RotationY(1.5707963f);
    transform.m[3][0] = 5.0f;
    // The box spans 0..1, 0..2 and 0..3. Corner 0 (0, 0, 0) maps to (5, 0, 0), and corner 6 (1, 2,
    // 3) maps to (3 + 5, 2, -1). The centre (0.5, 1, 1.5) maps to (6.5, 1, -0.5), which must lie
    // behind every outward face plane.
    TransformBox(box, MakeBox({0, 0, 0}, {1, 2, 3}), transform);
    // A quarter turn about y maps (x, y, z) to (z, y, -x) in row-vector form, then x moves by 5.
    ExpectPoint({5, 0, 0}, box.corners[0], "corner 0");
    ExpectPoint({8, 2, -1}, box.corners[6], "corner 6");
    for (int face = 0; face < BOX_FACE_COUNT; ++face) {
        for (int corner : BOX_FACE_CORNERS[face]) {
            EXPECT_NEAR(0.0f, PlaneValue(box.planes[face], box.corners[corner]), kNear) << "face " << face;
        }
        EXPECT_LT(PlaneValue(box.planes[face], {6.5f, 1, -0.5f}), 0.0f) << "centre behind face " << face;
    }
    // The old hi z face had normal +z; the turn carries z to x, so the face's front is now toward
    // +x.
    EXPECT_GT(PlaneValue(box.planes[1], {20, 1, -0.5f}), 0.0f) << "the old hi z face now faces +x";
}

} // namespace
