#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

// A 4x4 float matrix stored row by row. Points are row vectors: p' = p * M, so the
// translation sits in the fourth row.
struct MATRIX44 {
    float m[4][4];

    MATRIX44() = default;
    // The diagonal (d, d, d, 1) with zeros elsewhere; MATRIX44(1) is the identity.
    explicit constexpr MATRIX44(float d)
        : m{{d, 0.0f, 0.0f, 0.0f}, {0.0f, d, 0.0f, 0.0f}, {0.0f, 0.0f, d, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}
    {
    }

    MATRIX44 operator*(const MATRIX44& other) const;
    // p * M for the point (p, 1), dropping the fourth column.
    VECTOR3 TransformPoint(const VECTOR3& p) const;
};

constexpr MATRIX44 MATRIX44_IDENTITY{1.0f};

// The translation by offset.
MATRIX44 TranslationMatrix(const VECTOR3& offset);
// The rotation by angle radians about axis (normalised here), for row vectors: seen along
// the axis towards the origin, positive angles turn counter-clockwise in a left-handed
// frame (+X to +Y about +Z). A zero-length axis gives the identity.
MATRIX44 RotationAboutAxis(const VECTOR3& axis, float angle);
// Roll about Z first, then pitch about X, then yaw about Y (row vectors); no translation.
MATRIX44 YawPitchRollMatrix(float yaw, float pitch, float roll);
// The inverse of an affine matrix: the inverse of the upper 3x3 part (cofactors over the
// determinant), translation = -(translation x that inverse), last column (0, 0, 0, 1).
// False, and inverse untouched, when the 3x3 part is singular or the result not finite.
bool AffineInverse(const MATRIX44& m, MATRIX44* inverse);
// The six normalised planes (near, far, right, left, bottom, top) of the view volume of a
// view x projection matrix: with cN its N-th column, c4 + c3, c4 - c3, c4 - c1, c4 + c1,
// c4 + c2, c4 - c2; each divided by the length of its normal (x, y, z).
void ExtractFrustumPlanes(const MATRIX44& viewProjection, VECTOR4 planes[6]);
