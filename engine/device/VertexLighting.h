#pragma once

#include "device/DeviceState.h"

#include <vector>

// Fixed-function lighting per vertex in camera space.
//  - Lights, materials and the ambient render state combine as:
//      diffuse  = emissive + ambient x material ambient
//                 + sum over lights of (light ambient x material ambient
//                   + light diffuse x material diffuse x max(0, N.L)) x attenuation x spot
//      specular = sum over lights with N.L > 0 of light specular x material specular
//                 x max(0, N.H)^power x attenuation x spot (only when specular is enabled)
//    each clamped to 0..1; the diffuse alpha is the material's diffuse alpha.
//  - N is the normal through the world-view matrix's 3 x 3 part, normalised. L points to the
//    light; H = normalise(L + V) with V towards the viewer: normalise(-P) with a local viewer,
//    else (0, 0, -1) (the camera looks along +z).
//  - Point and spot lights: d = |light - P|; beyond the range, or with a range <= 0, no light;
//    attenuation = 1 / (a0 + a1 d + a2 d^2), no light when that denominator is not above 0.
//  - Spot lights: rho = -L . direction; 1 inside cos(theta / 2), 0 outside cos(phi / 2), and
//    ((rho - cos(phi / 2)) / (cos(theta / 2) - cos(phi / 2)))^falloff between.
// Directional lights have attenuation and spot 1.
class VertexLighting {
public:
    VertexLighting(const DeviceState& state, std::uint32_t maxActiveLights);

    // position and normal in camera space; out: diffuse r, g, b, a and specular r, g, b.
    void Light(const float position[3], const float normal[3], float diffuse[4], float specular[3]) const;

private:
    struct CameraLight {
        LightType type;
        float diffuse[3];
        float specular[3];
        float ambient[3];
        float position[3];
        float direction[3];  // towards where the light shines, normalised
        float range;
        float attenuation[3];
        float cosInner;
        float cosOuter;
        float falloff;
    };

    bool Contribution(const CameraLight& light, const float position[3], float toLight[3], float& scale) const;

    std::vector<CameraLight> m_lights;
    DeviceMaterial m_material;
    float m_ambient[3];
    bool m_specular;
    bool m_localViewer;
};
