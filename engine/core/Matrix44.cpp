/*
 * Implements the row-vector matrix operations declared for MATRIX44: products, point and direction
 * transforms, rotations, the affine inverse and frustum-plane extraction. Each builder starts from
 * MATRIX44(1) and fills only the entries it needs.
 */
#include "core/Matrix44.h"

#include <cmath>

MATRIX44 MATRIX44::operator*(const MATRIX44& other) const
{
    // Every entry is overwritten below, including the m[3][3] that MATRIX44(0) sets to 1.
    MATRIX44 product(0.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            // A row of this matrix times a column of other, so for row vectors a * b applies a
            // first and then b.
            for (int k = 0; k < 4; ++k) sum += m[row][k] * other.m[k][column];
            product.m[row][column] = sum;
        }
    }
    return product;
}

VECTOR3 MATRIX44::TransformPoint(const VECTOR3& p) const
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// Applies only the upper 3x3 part and ignores translation, so it suits directions rather than
// points.
VECTOR3 VECTOR3::Rotated(const MATRIX44& r) const
{
    return {x * r.m[0][0] + y * r.m[1][0] + z * r.m[2][0],
            x * r.m[0][1] + y * r.m[1][1] + z * r.m[2][1],
            x * r.m[0][2] + y * r.m[1][2] + z * r.m[2][2]};
}

MATRIX44 TranslationMatrix(const VECTOR3& offset)
{
    MATRIX44 translation(1.0f);
    translation.m[3][0] = offset.x;
    translation.m[3][1] = offset.y;
    translation.m[3][2] = offset.z;
    return translation;
}

MATRIX44 RotationAboutAxis(const VECTOR3& axis, float angle)
{
    const float length = axis.Length();
    // The negated comparison also catches a NaN length.
    if (!(length > 0.0f) || !std::isfinite(length)) return MATRIX44_IDENTITY;
    const VECTOR3 u = axis * (1.0f / length);
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    MATRIX44 r(1.0f);
    // For axis (0, 0, 1) and angle pi/2, s = 1, c = 0 and t = 1, so the first row becomes (0, 1,
    // 0) and the point (1, 0, 0) maps to (0, 1, 0).
    r.m[0][0] = c + t * u.x * u.x;
    r.m[0][1] = t * u.x * u.y + s * u.z;
    r.m[0][2] = t * u.x * u.z - s * u.y;
    r.m[1][0] = t * u.x * u.y - s * u.z;
    r.m[1][1] = c + t * u.y * u.y;
    r.m[1][2] = t * u.y * u.z + s * u.x;
    r.m[2][0] = t * u.x * u.z + s * u.y;
    r.m[2][1] = t * u.y * u.z - s * u.x;
    r.m[2][2] = c + t * u.z * u.z;
    return r;
}

MATRIX44 YawPitchRollMatrix(float yaw, float pitch, float roll)
{
    const float sr = std::sin(roll), cr = std::cos(roll);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    MATRIX44 r(1.0f);
    r.m[0][0] = cr * cy + sr * sp * sy;
    r.m[0][1] = sr * cp;
    r.m[0][2] = sr * sp * cy - cr * sy;
    r.m[1][0] = cr * sp * sy - sr * cy;
    r.m[1][1] = cr * cp;
    r.m[1][2] = sr * sy + cr * sp * cy;
    r.m[2][0] = cp * sy;
    r.m[2][1] = -sp;
    r.m[2][2] = cp * cy;
    return r;
}

bool AffineInverse(const MATRIX44& m, MATRIX44* inverse)
{
    const float (*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float determinant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A determinant of exactly zero, or one that is not finite, means there is no inverse.
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    const float f = 1.0f / determinant;
    MATRIX44 r(1.0f);
    // The inverse is the transposed cofactor matrix times 1/determinant, so each cofactor from row
    // 0 lands in column 0.
    r.m[0][0] = c00 * f;
    r.m[1][0] = c01 * f;
    r.m[2][0] = c02 * f;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
    // The inverse translation is minus the old translation rotated by the inverse 3x3; a pure
    // translation by (1, 2, 3) gives (-1, -2, -3).
    const VECTOR3 moved = VECTOR3(a[3][0], a[3][1], a[3][2]).Rotated(r);
    r.m[3][0] = -moved.x;
    r.m[3][1] = -moved.y;
    r.m[3][2] = -moved.z;
    // Catches overflow from a tiny determinant before anything is stored in inverse.
    for (const auto& row : r.m) {
        for (float value : row) {
            if (!std::isfinite(value)) return false;
        }
    }
    *inverse = r;
    return true;
}

void ExtractFrustumPlanes(const MATRIX44& v, VECTOR4 planes[6])
{
    const auto column = [&v](int n) { return VECTOR4(v.m[0][n], v.m[1][n], v.m[2][n], v.m[3][n]); };
    const VECTOR4 c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    const auto plus = [](const VECTOR4& p, const VECTOR4& q) { return VECTOR4(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w); };
    const auto minus = [](const VECTOR4& p, const VECTOR4& q) { return VECTOR4(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w); };
    // A row-vector point p is inside a plane when p dot plane >= 0; the near plane c4 + c3
    // therefore keeps clip-space z >= -w.
    planes[0] = plus(c4, c3);
    planes[1] = minus(c4, c3);
    planes[2] = minus(c4, c1);
    planes[3] = plus(c4, c1);
    planes[4] = plus(c4, c2);
    planes[5] = minus(c4, c2);
    for (int i = 0; i < 6; ++i) {
        const float length = planes[i].XYZ().Length();
        // A plane whose normal has zero length is left unscaled.
        if (length > 0.0f) planes[i] *= 1.0f / length;
    }
}
