/*
 * Checks the device's own math functions against the standard library to within 1e-12. It also
 * checks that NaN, infinity and out-of-range inputs give fixed finite answers instead of
 * propagating.
 */
#include "device/DeviceMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DeviceMath, AgreesWithTheLibraryToNearlyDoublePrecision)
{
    for (const double x : {1e-30, 0.001, 0.3, 0.7071, 1.0, 1.5, 2.0, 8.0, 12345.678, 1e30}) {
        EXPECT_NEAR(devicemath::Log2(x), std::log2(x), 1e-12) << x;
        // The round trip Exp2(Log2(x)) must give back x to a relative 1e-12 across sixty decades.
        EXPECT_NEAR(devicemath::Exp2(devicemath::Log2(x)) / x, 1.0, 1e-12) << x;
    }
    for (const double x : {-20.0, -3.14159, -1.0, 0.0, 0.5, 1.2, 3.0, 6.2, 100.0})
        EXPECT_NEAR(devicemath::Cos(x), std::cos(x), 1e-12) << x;
    struct Case {
        double x, y, expected;
    };
    // A negative base gives 0, not NaN, and 0^0 gives 1.
    const Case powers[] = {{0.5, 2.0, 0.25}, {0.9, 12.0, std::pow(0.9, 12.0)}, {0.0, 3.0, 0.0}, {0.0, 0.0, 1.0},
                           {0.7, 0.0, 1.0},  {1.0, 1e9, 1.0},                  {-0.5, 2.0, 0.0}};
    for (const Case& c : powers) EXPECT_NEAR(devicemath::Pow(c.x, c.y), c.expected, 1e-12) << c.x << "^" << c.y;
}

TEST(DeviceMath, NonFiniteAndOutOfRangeValuesStayDefined)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(devicemath::Log2(nan), 0.0);
    EXPECT_EQ(devicemath::Log2(-1.0), 0.0);
    EXPECT_EQ(devicemath::Exp2(nan), 0.0);
    EXPECT_EQ(devicemath::Cos(inf), 1.0);
    EXPECT_EQ(devicemath::Pow(inf, 2.0), 0.0);
    EXPECT_EQ(devicemath::ToByte(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(devicemath::ToByte(2.0f), 255u);
    EXPECT_EQ(devicemath::ToByte(0.5f), 128u);  // 127.5 rounds up
    EXPECT_EQ(devicemath::ToByte(-1.0f), 0u);
    EXPECT_EQ(devicemath::ToFloat(1e300), std::numeric_limits<float>::max());
    // When start equals end the factor is a step: 1 below that value and 0 at it. Otherwise it
    // falls linearly, so (20 - 15) / (20 - 10) = 0.5.
    EXPECT_EQ(devicemath::LinearFog(5.0f, 10.0f, 10.0f), 1.0f);
    EXPECT_EQ(devicemath::LinearFog(10.0f, 10.0f, 10.0f), 0.0f);
    EXPECT_EQ(devicemath::LinearFog(15.0f, 10.0f, 20.0f), 0.5f);
}

} // namespace
