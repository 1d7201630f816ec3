#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

struct MATRIX44;

// A box as eight corners followed by eight plane slots. A plane is (normal, offset w): a
// point p lies on it when n·p + w = 0 and inside the face when n·p + w <= 0.
//
// Corners, with lo and hi the minimum and maximum of each axis:
//   0 (lo, lo, lo)  1 (lo, hi, lo)  2 (hi, hi, lo)  3 (hi, lo, lo)
//   4 (lo, lo, hi)  5 (lo, hi, hi)  6 (hi, hi, hi)  7 (hi, lo, hi)
// so corner 0 is the minimum and corner 6 the maximum of an axis-aligned box.
// Face planes: 0 lo z (-Z), 1 hi z (+Z), 2 lo x (-X), 3 hi x (+X), 4 lo y (-Y), 5 hi y (+Y).
// Slots 6 and 7 are carried along by TransformBox and never read.
struct BOX {
    VECTOR3 corners[8];
    VECTOR4 planes[8];
};

constexpr int BOX_CORNER_COUNT = 8;
constexpr int BOX_FACE_COUNT = 6;
constexpr int BOX_PLANE_SLOTS = 8;

// The four corners of each face plane, in plane order.
inline constexpr int BOX_FACE_CORNERS[BOX_FACE_COUNT][4] = {
    {0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {3, 2, 6, 7}, {4, 0, 3, 7}, {1, 5, 6, 2},
};

// The axis-aligned box lo..hi, its face planes reset as ResetBoxPlanes leaves them.
BOX MakeBox(const VECTOR3& lo, const VECTOR3& hi);

// Sets the six face planes to the axis normals in plane order with offset 0, and clears
// slots 6 and 7. TransformBox derives the real offsets from the corners.
void ResetBoxPlanes(BOX& box);

// out = in carried by m: each corner as a point (translation included), each plane slot as
// a four-component row vector (n, w)·m, then each face plane's offset moved so that the
// plane passes through a transformed corner of its face. Normals are not renormalised.
void TransformBox(BOX& out, const BOX& in, const MATRIX44& m);
