#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

enum LIGHT_TYPE : int {
    LIGHT_DIRECTIONAL = 0,
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
};

// One light as the renderer loads it into a slot: positions and directions in world space.
// Directional lights use direction only; point lights position and range; spot lights all.
// A point or spot light of range 0 or less lights nothing.
struct LightRecord {
    LIGHT_TYPE type = LIGHT_DIRECTIONAL;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{1.0f, 1.0f, 1.0f};
    VECTOR4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float range = 0.0f;
    float coneAngle = 45.0f;  // degrees, the full cone
    float specularFactor = 1.0f;

    bool operator==(const LightRecord& other) const;
};
