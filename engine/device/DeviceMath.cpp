/*
 * Pow is Exp2(y * Log2(x)). Each function reduces its argument to a small range and sums a fixed
 * number of series terms there.
 */
#include "device/DeviceMath.h"

#include <cmath>

namespace devicemath {
namespace {

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kTwoPi = 6.28318530717958647692;

} // namespace

double Log2(double x)
{
    // x - x is NaN for an infinity, and the negated comparison also catches NaN.
    if (!(x > 0.0) || x - x != 0.0) return 0.0;
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent) * 2.0;  // [1, 2)
    exponent -= 1;
    // Moving the mantissa into [0.707, 1.414] keeps |t| at most 0.172. Example: x = 8 gives
    // mantissa 1, exponent 3 and t = 0, so the result is 3.
    if (mantissa > kSqrt2) {
        mantissa *= 0.5;
        exponent += 1;
    }
    // ln(m) = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172: the series to t^23.
    const double t = (mantissa - 1.0) / (mantissa + 1.0);
    const double t2 = t * t;
    // 1/1, 1/3, ... 1/23, rounded once when compiled.
    static constexpr double kInverseOdd[] = {1.0 / 1,  1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                                             1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
    double term = t;
    double sum = 0.0;
    for (const double inverse : kInverseOdd) {
        sum += term * inverse;
        term *= t2;
    }
    return static_cast<double>(exponent) + (2.0 * sum) / kLn2;
}

double Exp2(double y)
{
    if (y != y) return 0.0;
    // The clamp keeps whole within int range for ldexp.
    if (y > 1000.0) y = 1000.0;
    if (y < -1000.0) y = -1000.0;
    const double whole = std::floor(y);
    const double r = (y - whole) * kLn2;  // [0, ln 2)
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 20; ++k) {
        // This is the Taylor series of e^r. Example: y = 2.5 gives whole 2, r ≈ 0.347 and sum ≈
        // 1.414, so the result is ≈ 5.657.
        term = term * r / static_cast<double>(k);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

double Pow(double x, double y)
{
    if (!(x >= 0.0) || x - x != 0.0 || y - y != 0.0) return 0.0;
    // Checked before x == 0, so 0^0 gives 1.
    if (y == 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    if (x == 1.0) return 1.0;
    return Exp2(y * Log2(x));
}

double Cos(double x)
{
    if (x - x != 0.0 || std::fabs(x) > 1e9) return 1.0;
    // Subtracting the nearest whole number of turns leaves about [-pi, pi], where the 16 terms up
    // to r^32 are summed.
    const double turns = std::floor(x / kTwoPi + 0.5);
    const double r = x - turns * kTwoPi;  // about [-pi, pi]
    const double r2 = r * r;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 2; k <= 32; k += 2) {
        term = -term * r2 / static_cast<double>((k - 1) * k);
        sum += term;
    }
    // The sum is kept within the range a cosine has.
    if (sum > 1.0) return 1.0;
    if (sum < -1.0) return -1.0;
    return sum;
}

float LinearFog(float distance, float start, float end)
{
    const float span = end - start;
    if (span == 0.0f) return distance < end ? 1.0f : 0.0f;
    return Saturate((end - distance) / span);
}

std::uint32_t ToByte(float v)
{
    const float clamped = Saturate(v);
    // Example: 0.5 gives floor(128.0) = 128.
    return static_cast<std::uint32_t>(std::floor(clamped * 255.0f + 0.5f));
}

} // namespace devicemath
