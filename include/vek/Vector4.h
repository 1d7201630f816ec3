#pragma once

#include <vek/Vector3.h>

// Four floats: a homogeneous point, an RGBA colour (r, g, b, a) or a plane (normal, offset).
struct VECTOR4 {
    float x, y, z, w;

    VECTOR4() = default;
    // A single value fills x, y and z; w is 1, so VECTOR4(0) is the opaque black (0, 0, 0, 1).
    explicit constexpr VECTOR4(float f) : x(f), y(f), z(f), w(1.0f) {}
    constexpr VECTOR4(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}
    constexpr VECTOR4(const VECTOR3& v, float wValue) : x(v.x), y(v.y), z(v.z), w(wValue) {}

    constexpr VECTOR4 operator*(float scale) const { return {x * scale, y * scale, z * scale, w * scale}; }
    VECTOR4& operator*=(float scale) { x *= scale; y *= scale; z *= scale; w *= scale; return *this; }
    constexpr VECTOR3 XYZ() const { return {x, y, z}; }
};

constexpr VECTOR4 VECTOR4_ORIGIN{0.0f, 0.0f, 0.0f, 1.0f};
constexpr VECTOR4 VECTOR4_X_AXIS{1.0f, 0.0f, 0.0f, 0.0f};
constexpr VECTOR4 VECTOR4_Y_AXIS{0.0f, 1.0f, 0.0f, 0.0f};
constexpr VECTOR4 VECTOR4_Z_AXIS{0.0f, 0.0f, 1.0f, 0.0f};
