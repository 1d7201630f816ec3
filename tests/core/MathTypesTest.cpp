/*
 * Checks the vector and matrix value types and the shared random sequence: what the single-value
 * constructors fill, basic vector arithmetic, row-vector transforms that keep translation in the
 * fourth row, and that Random restarts its sequence on Reset.
 */
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include <vek/Vector4.h>

#include <gtest/gtest.h>

namespace {

// Compares each component with EXPECT_FLOAT_EQ, so small rounding differences pass without a
// tolerance argument.
void ExpectVector(const VECTOR3& actual, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

TEST(MathTypes, SingleValueConstructorsFillAsDocumented)
{
    const VECTOR4 black(0.0f);
    EXPECT_EQ(black.x, 0.0f);
    EXPECT_EQ(black.w, 1.0f);  // w is 1, not the value
    ExpectVector(VECTOR3(2.0f), 2.0f, 2.0f, 2.0f);
    const VECTOR4 fromVector(VECTOR3(1.0f, 2.0f, 3.0f), 4.0f);
    EXPECT_EQ(fromVector.w, 4.0f);

    // A single value fills only the first three diagonal entries. m[3][3] stays 1 and the
    // off-diagonal entries stay 0, so the matrix is a uniform scale.
    const MATRIX44 scale(3.0f);
    EXPECT_EQ(scale.m[0][0], 3.0f);
    EXPECT_EQ(scale.m[2][2], 3.0f);
    EXPECT_EQ(scale.m[3][3], 1.0f);
    EXPECT_EQ(scale.m[0][1], 0.0f);
}

TEST(MathTypes, VectorArithmetic)
{
    ExpectVector(Cross(VECTOR3_X_AXIS, VECTOR3_Y_AXIS), 0.0f, 0.0f, 1.0f);
    // The cross product is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    ExpectVector(Cross(VECTOR3(1, 2, 3), VECTOR3(4, 5, 6)), -3.0f, 6.0f, -3.0f);

    VECTOR3 v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    EXPECT_FLOAT_EQ(v.LengthSquared(), 25.0f);
    v.Normalize();
    ExpectVector(v, 0.6f, 0.0f, 0.8f);

    VECTOR3 w(2.0f, 4.0f, 6.0f);
    w /= 2.0f;
    ExpectVector(w, 1.0f, 2.0f, 3.0f);
    w += VECTOR3(1.0f);
    w -= VECTOR3(0.5f);
    ExpectVector(w, 1.5f, 2.5f, 3.5f);
    ExpectVector((w - VECTOR3(0.5f)) * 2.0f, 2.0f, 4.0f, 6.0f);
}

TEST(MathTypes, RowVectorTransformsPutTranslationInTheFourthRow)
{
    // A quarter turn about +Y: +X goes to -Z.
    MATRIX44 rotation(1.0f);
    rotation.m[0][0] = 0.0f;
    rotation.m[0][2] = -1.0f;
    rotation.m[2][0] = 1.0f;
    rotation.m[2][2] = 0.0f;
    MATRIX44 translation = MATRIX44_IDENTITY;
    translation.m[3][0] = 10.0f;
    translation.m[3][1] = 20.0f;

    // With row vectors the left matrix acts first: the rotation takes X to (0, 0, -1), then the
    // translation moves it to (10, 20, -1).
    const MATRIX44 both = rotation * translation;
    ExpectVector(both.TransformPoint(VECTOR3_X_AXIS), 10.0f, 20.0f, -1.0f);
    ExpectVector(VECTOR3_X_AXIS.Rotated(both), 0.0f, 0.0f, -1.0f);  // translation ignored
}

} // namespace

#include "core/Random.h"

TEST(RandomTest, FollowsTheSharedLinearCongruentialSequence)
{
    Random::Reset();
    // state 1 -> 1 * 214013 + 2531011 = 2745024, bits 16..30 = 41; then 18467, 6334.
    EXPECT_EQ(Random::Next(), 41);
    EXPECT_EQ(Random::Next(), 18467);
    EXPECT_EQ(Random::Next(), 6334);
    // Reset puts the state back to its starting value, so the sequence repeats from 41.
    Random::Reset();
    EXPECT_EQ(Random::Next(), 41);
}
