/*
 * Checks the matrix helpers under the row-vector convention. It tests RotationAboutAxis and
 * YawPitchRollMatrix, AffineInverse on invertible, singular and non-finite input, and
 * ExtractFrustumPlanes against planes worked out by hand from a perspective projection. Results
 * are compared within kTolerance, because the trigonometry does not land exactly on 0 or 1.
 */
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include <vek/Vector4.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Absolute tolerance for every comparison here. A quarter turn given as 1.5707963 leaves cosines
// on the order of 1e-8, well inside it.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const VECTOR3& actual, const VECTOR3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Checks all 16 entries, including the fourth row and column, and tags each failure with its row
// and column.
void ExpectIdentity(const MATRIX44& m)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.m[row][column], row == column ? 1.0f : 0.0f, kTolerance) << row << "," << column;
    }
}

} // namespace

TEST(MatrixMath, RotationAboutAnAxisTurnsXTowardsYAboutZ)
{
    const float quarter = 1.5707963f;
    ExpectNear(VECTOR3_X_AXIS.Rotated(RotationAboutAxis(VECTOR3_Z_AXIS, quarter)), VECTOR3_Y_AXIS);
    ExpectNear(VECTOR3_Z_AXIS.Rotated(RotationAboutAxis(VECTOR3_Y_AXIS, quarter)), VECTOR3_X_AXIS);
    ExpectNear(VECTOR3_Y_AXIS.Rotated(RotationAboutAxis(VECTOR3_X_AXIS, quarter)), VECTOR3_Z_AXIS);
    // The axis is normalised; a zero axis turns nothing.
    ExpectNear(VECTOR3_X_AXIS.Rotated(RotationAboutAxis(VECTOR3(0.0f, 0.0f, 7.0f), quarter)), VECTOR3_Y_AXIS);
    ExpectIdentity(RotationAboutAxis(VECTOR3_ZERO, 1.0f));
}

TEST(MatrixMath, YawPitchRollIsRollThenPitchThenYaw)
{
    const float yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
    // In row-vector form the leftmost factor applies first, so this product rolls about Z, then
    // pitches about X, then yaws about Y.
    const MATRIX44 expected = RotationAboutAxis(VECTOR3_Z_AXIS, roll) * RotationAboutAxis(VECTOR3_X_AXIS, pitch) *
                              RotationAboutAxis(VECTOR3_Y_AXIS, yaw);
    const MATRIX44 actual = YawPitchRollMatrix(yaw, pitch, roll);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) EXPECT_NEAR(actual.m[row][column], expected.m[row][column], kTolerance);
    }
    // Pitching down by a quarter turn makes +Z point down.
    ExpectNear(VECTOR3_Z_AXIS.Rotated(YawPitchRollMatrix(0.0f, 1.5707963f, 0.0f)), VECTOR3(0.0f, -1.0f, 0.0f));
}

TEST(MatrixMath, AffineInverseUndoesRotationScaleAndTranslation)
{
    MATRIX44 m = RotationAboutAxis(VECTOR3(1.0f, 2.0f, 3.0f), 0.8f);
    // Scaling only the second row makes the upper 3x3 part non-orthogonal, so its transpose is not
    // its inverse and AffineInverse must do a real 3x3 inversion.
    for (int column = 0; column < 3; ++column) m.m[1][column] *= 2.5f;  // a scale along one row
    m.m[3][0] = 4.0f;
    m.m[3][1] = -5.0f;
    m.m[3][2] = 6.0f;
    MATRIX44 inverse;
    ASSERT_TRUE(AffineInverse(m, &inverse));
    ExpectIdentity(m * inverse);
    ExpectIdentity(inverse * m);
    // The result keeps the affine form, with a fourth column of (0, 0, 0, 1).
    EXPECT_EQ(inverse.m[0][3], 0.0f);
    EXPECT_EQ(inverse.m[3][3], 1.0f);

    // Hand-computed: a pure translation inverts to the opposite translation.
    ASSERT_TRUE(AffineInverse(TranslationMatrix(VECTOR3(1.0f, 2.0f, 3.0f)), &inverse));
    ExpectNear(VECTOR3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]), VECTOR3(-1.0f, -2.0f, -3.0f));
}

TEST(MatrixMath, SingularOrNonFiniteMatricesHaveNoInverse)
{
    // inverse starts as a uniform scale of 3, so the last check can confirm that every failing
    // call leaves the output unwritten.
    MATRIX44 untouched(3.0f);
    MATRIX44 inverse = untouched;
    // MATRIX44(0.0f) zeroes the 3x3 part, so its determinant is 0.
    EXPECT_FALSE(AffineInverse(MATRIX44(0.0f), &inverse));
    MATRIX44 flat(1.0f);
    flat.m[2][0] = 1.0f;  // the third row equals the first
    flat.m[2][2] = 0.0f;
    EXPECT_FALSE(AffineInverse(flat, &inverse));
    MATRIX44 infinite(1.0f);
    infinite.m[0][0] = INFINITY;
    // A single infinite entry is rejected just as a singular matrix is.
    EXPECT_FALSE(AffineInverse(infinite, &inverse));
    EXPECT_EQ(inverse.m[0][0], 3.0f);
}

TEST(MatrixMath, FrustumPlanesComeFromTheColumnsAndAreNormalised)
{
    // A perspective projection of the camera's form: h = 2, Q = 2, near 1, m34 = m44 = 1.
    MATRIX44 projection(0.0f);
    projection.m[0][0] = 1.5f;
    projection.m[1][1] = 2.0f;
    projection.m[2][2] = 2.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -2.0f;
    projection.m[3][3] = 1.0f;
    VECTOR4 planes[6];
    // Each plane is the fourth column plus or minus another: near c4 + c3, far c4 - c3, right c4 -
    // c1, left c4 + c1, bottom c4 + c2, top c4 - c2. Each is then divided by the length of its x,
    // y, z part.
    ExtractFrustumPlanes(projection, planes);
    // c1 = (1.5, 0, 0, 0), c2 = (0, 2, 0, 0), c3 = (0, 0, 2, -2), c4 = (0, 0, 1, 1).
    const float right = 1.0f / std::sqrt(1.5f * 1.5f + 1.0f);
    const float bottom = 1.0f / std::sqrt(5.0f);
    const VECTOR4 expected[6] = {
        {0.0f, 0.0f, 1.0f, -1.0f / 3.0f},                  // near: (0, 0, 3, -1) / 3
        {0.0f, 0.0f, -1.0f, 3.0f},                         // far: (0, 0, -1, 3)
        {-1.5f * right, 0.0f, right, right},               // right: (-1.5, 0, 1, 1)
        {1.5f * right, 0.0f, right, right},                // left
        {0.0f, 2.0f * bottom, bottom, bottom},             // bottom: (0, 2, 1, 1)
        {0.0f, -2.0f * bottom, bottom, bottom},            // top
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(planes[i].x, expected[i].x, kTolerance) << i;
        EXPECT_NEAR(planes[i].y, expected[i].y, kTolerance) << i;
        EXPECT_NEAR(planes[i].z, expected[i].z, kTolerance) << i;
        EXPECT_NEAR(planes[i].w, expected[i].w, kTolerance) << i;
    }
}
