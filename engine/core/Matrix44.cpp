#include "core/Matrix44.h"

MATRIX44 MATRIX44::operator*(const MATRIX44& other) const
{
    MATRIX44 product(0.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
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

VECTOR3 VECTOR3::Rotated(const MATRIX44& r) const
{
    return {x * r.m[0][0] + y * r.m[1][0] + z * r.m[2][0],
            x * r.m[0][1] + y * r.m[1][1] + z * r.m[2][1],
            x * r.m[0][2] + y * r.m[1][2] + z * r.m[2][2]};
}
