#pragma once

#include <cstdint>

// Arithmetic the software device's pictures depend on, built only from IEEE operations that
// round exactly (add, multiply, divide, square root, floor, frexp/ldexp), so that the same
// calls give the same bytes on every x86-64 processor whatever variant of the C library's
// transcendental functions it would pick.
namespace devicemath {

// log2(x) for finite x > 0; 0 otherwise.
double Log2(double x);
// 2^y, y clamped to [-1000, 1000]; 0 for NaN.
double Exp2(double y);
// x^y for x >= 0 (x^0 = 1, otherwise 0^y = 0); 0 for a negative, NaN or infinite operand.
double Pow(double x, double y);
// cos(x) for finite x (|x| above 1e9 gives 1); 1 for a non-finite x.
double Cos(double x);

// The linear fog factor (end - distance) / (end - start) clamped to [0, 1] (1: no fog); with
// end == start, 1 before end and 0 from it on.
float LinearFog(float distance, float start, float end);

// The colour channel value 0..1 as a byte: NaN is 0, the value is clamped to [0, 1], then
// floor(v * 255 + 0.5).
std::uint32_t ToByte(float v);
// v, or fallback when v is NaN or infinite.
inline float Finite(float v, float fallback = 0.0f)
{
    return (v - v == 0.0f) ? v : fallback;
}
// v as a float, limited to the largest finite floats (NaN stays NaN): a double outside the
// float range never reaches a conversion.
inline float ToFloat(double v)
{
    constexpr double kLargest = 3.4028234663852886e38;
    if (v > kLargest) return static_cast<float>(kLargest);
    if (v < -kLargest) return static_cast<float>(-kLargest);
    return static_cast<float>(v);
}
// v clamped to [0, 1]; NaN gives 0.
inline float Saturate(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace devicemath
