#pragma once

#include "core/Vector3.h"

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
