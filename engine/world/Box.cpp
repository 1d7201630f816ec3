/*
 * Builds the eight-corner boxes used by bounding volumes, resets their face planes and transforms
 * them. MakeBox puts corner 0 at the low point and corner 6 at the high point, with corners 0 to 3
 * on the low-z face. ResetBoxPlanes writes the six outward axis normals and clears the spare
 * slots. TransformBox moves the corners, then recomputes each face plane's offset.
 */
#include "world/Box.h"

#include "core/Matrix44.h"

namespace {

// The corner each face plane passes through, in plane order.
constexpr int kFaceReferenceCorner[BOX_FACE_COUNT] = {0, 4, 0, 3, 0, 1};

constexpr VECTOR4 kFaceNormals[BOX_FACE_COUNT] = {
    {0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},  {-1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f, 0.0f},  {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
};

// Multiplies the row vector by the matrix, so a w of 0 leaves out the translation row.
VECTOR4 TransformRow(const VECTOR4& v, const MATRIX44& m)
{
    VECTOR4 result;
    float* out[4] = {&result.x, &result.y, &result.z, &result.w};
    for (int column = 0; column < 4; ++column) {
        *out[column] = v.x * m.m[0][column] + v.y * m.m[1][column] + v.z * m.m[2][column] + v.w * m.m[3][column];
    }
    return result;
}

} // namespace

BOX MakeBox(const VECTOR3& lo, const VECTOR3& hi)
{
    BOX box;
    box.corners[0] = {lo.x, lo.y, lo.z};
    box.corners[1] = {lo.x, hi.y, lo.z};
    box.corners[2] = {hi.x, hi.y, lo.z};
    box.corners[3] = {hi.x, lo.y, lo.z};
    box.corners[4] = {lo.x, lo.y, hi.z};
    box.corners[5] = {lo.x, hi.y, hi.z};
    box.corners[6] = {hi.x, hi.y, hi.z};
    box.corners[7] = {hi.x, lo.y, hi.z};
    ResetBoxPlanes(box);
    return box;
}

void ResetBoxPlanes(BOX& box)
{
    for (int face = 0; face < BOX_FACE_COUNT; ++face) box.planes[face] = kFaceNormals[face];
    for (int slot = BOX_FACE_COUNT; slot < BOX_PLANE_SLOTS; ++slot) box.planes[slot] = {0.0f, 0.0f, 0.0f, 0.0f};
}

void TransformBox(BOX& out, const BOX& in, const MATRIX44& m)
{
    for (int i = 0; i < BOX_CORNER_COUNT; ++i) out.corners[i] = m.TransformPoint(in.corners[i]);
    for (int i = 0; i < BOX_PLANE_SLOTS; ++i) out.planes[i] = TransformRow(in.planes[i], m);
    for (int face = 0; face < BOX_FACE_COUNT; ++face) {
        VECTOR4& plane = out.planes[face];
        // Sets w so that the reference corner gives a plane value of 0: normal (1, 0, 0), corner x
        // 5 and a transformed w of 0 give w -5.
        plane.w = -(Dot(plane.XYZ(), out.corners[kFaceReferenceCorner[face]]) + plane.w);
    }
}
