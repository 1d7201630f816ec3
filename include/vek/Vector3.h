#pragma once

#include <cmath>

struct MATRIX44;

// Three floats: a position, a direction or a size. +X right, +Y up, +Z forward.
struct VECTOR3 {
    float x, y, z;

    VECTOR3() = default;
    explicit constexpr VECTOR3(float f) : x(f), y(f), z(f) {}
    constexpr VECTOR3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    constexpr VECTOR3 operator+(const VECTOR3& other) const { return {x + other.x, y + other.y, z + other.z}; }
    constexpr VECTOR3 operator-(const VECTOR3& other) const { return {x - other.x, y - other.y, z - other.z}; }
    constexpr VECTOR3 operator*(float scale) const { return {x * scale, y * scale, z * scale}; }

    VECTOR3& operator+=(const VECTOR3& other) { x += other.x; y += other.y; z += other.z; return *this; }
    VECTOR3& operator-=(const VECTOR3& other) { x -= other.x; y -= other.y; z -= other.z; return *this; }
    VECTOR3& operator*=(float scale) { x *= scale; y *= scale; z *= scale; return *this; }
    // Division is a multiplication by the reciprocal, as everywhere in the engine.
    VECTOR3& operator/=(float divisor) { return *this *= 1.0f / divisor; }

    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // A zero-length vector divides by zero; callers that can meet one check first.
    void Normalize() { *this /= Length(); }

    // Rotates by the upper 3x3 part of m (row-vector convention); translation is ignored.
    // For the engine's own use: MATRIX44 is not part of the host interface.
    VECTOR3 Rotated(const MATRIX44& m) const;
};

constexpr VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr VECTOR3 VECTOR3_ZERO{0.0f, 0.0f, 0.0f};
constexpr VECTOR3 VECTOR3_X_AXIS{1.0f, 0.0f, 0.0f};
constexpr VECTOR3 VECTOR3_Y_AXIS{0.0f, 1.0f, 0.0f};
constexpr VECTOR3 VECTOR3_Z_AXIS{0.0f, 0.0f, 1.0f};
