/*
 * Builds a camera-space copy of the device's enabled lights once, then lights vertices from that
 * copy. The constructor decodes the packed ambient colour, moves each light's position and
 * direction into camera space with the view matrix, precomputes the spot cone cosines, and keeps
 * at most maxActiveLights lights of a supported type. Light combines the copied material with
 * every kept light, asking Contribution for each light's direction and scale, so one object can
 * light any number of vertices without reading the device state again.
 */
#include "device/VertexLighting.h"

#include "device/DeviceMath.h"

#include <cmath>

namespace {

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalises v in place; a zero or non-finite vector becomes zero.
void Normalise(float v[3])
{
    const float length = std::sqrt(Dot(v, v));
    // The first test catches zero and NaN, the second infinity, since infinity minus itself is
    // NaN.
    if (!(length > 0.0f) || length - length != 0.0f) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) v[i] = v[i] / length;
}

void TransformPoint(const MATRIX44& m, const DeviceVector& p, float out[3])
{
    // Row-vector convention: p is taken as (x, y, z, 1), so the fourth row of m adds the
    // translation.
    for (int j = 0; j < 3; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

void TransformDirection(const MATRIX44& m, const DeviceVector& d, float out[3])
{
    // Only the 3 x 3 part is used, so the view's translation cannot move a direction.
    for (int j = 0; j < 3; ++j) out[j] = d.x * m.m[0][j] + d.y * m.m[1][j] + d.z * m.m[2][j];
    Normalise(out);
}

void Rgb(const DeviceColor& c, float out[3])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

} // namespace

VertexLighting::VertexLighting(const DeviceState& state, std::uint32_t maxActiveLights)
    : m_material(state.material), m_specular(state.Enabled(RenderState::SpecularEnable)),
      m_localViewer(state.Enabled(RenderState::LocalViewer))
{
    // The ambient state packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; for
    // example 0x00FF8000 gives red 1, green 128/255 and blue 0.
    const std::uint32_t ambient = state.Get(RenderState::Ambient);
    for (int i = 0; i < 3; ++i)
        m_ambient[i] = static_cast<float>((ambient >> (16 - 8 * i)) & 0xFFu) * (1.0f / 255.0f);
    for (const DeviceLightSlot& slot : state.lights) {
        // The limit is checked before the type test, so lights of an unsupported type are dropped
        // without using up a slot.
        if (!slot.enabled || m_lights.size() >= maxActiveLights) continue;
        const DeviceLight& source = slot.light;
        CameraLight light{};
        light.type = source.type;
        Rgb(source.diffuse, light.diffuse);
        Rgb(source.specular, light.specular);
        Rgb(source.ambient, light.ambient);
        TransformPoint(state.view, source.position, light.position);
        TransformDirection(state.view, source.direction, light.direction);
        light.range = source.range;
        light.attenuation[0] = source.attenuation0;
        light.attenuation[1] = source.attenuation1;
        light.attenuation[2] = source.attenuation2;
        // theta and phi are full cone angles, so halving them gives the angle from the axis that
        // rho is compared against.
        light.cosInner = static_cast<float>(devicemath::Cos(static_cast<double>(source.theta) * 0.5));
        light.cosOuter = static_cast<float>(devicemath::Cos(static_cast<double>(source.phi) * 0.5));
        light.falloff = source.falloff;
        if (light.type != LightType::Directional && light.type != LightType::Point && light.type != LightType::Spot)
            continue;
        m_lights.push_back(light);
    }
}

bool VertexLighting::Contribution(const CameraLight& light, const float position[3], float toLight[3],
                                  float& scale) const
{
    // A false return means the light adds nothing to this vertex, and the caller then ignores
    // scale.
    scale = 1.0f;
    if (light.type == LightType::Directional) {
        for (int i = 0; i < 3; ++i) toLight[i] = -light.direction[i];
        return true;
    }
    // Point and spot lights with a range that is zero, negative or NaN give no light at all.
    if (!(light.range > 0.0f)) return false;
    for (int i = 0; i < 3; ++i) toLight[i] = light.position[i] - position[i];
    const float distance = std::sqrt(Dot(toLight, toLight));
    // The negated test also rejects a NaN distance. The distance is taken before Normalise because
    // the attenuation needs the unnormalised length.
    if (!(distance <= light.range)) return false;
    Normalise(toLight);
    const float denominator =
        light.attenuation[0] + light.attenuation[1] * distance + light.attenuation[2] * distance * distance;
    // A denominator that is not positive, or not finite, would give a negative or meaningless
    // scale, so the light is dropped instead.
    if (!(denominator > 0.0f) || denominator - denominator != 0.0f) return false;
    scale = 1.0f / denominator;
    if (light.type == LightType::Spot) {
        const float rho = -Dot(toLight, light.direction);
        if (rho <= light.cosOuter) return false;
        // Above cosInner the vertex is inside the inner cone and keeps the plain attenuation. For
        // example, with cosOuter 0.5, cosInner 0.9, rho 0.7 and falloff 2, t is 0.5 and the scale
        // is multiplied by 0.25.
        if (rho <= light.cosInner) {
            const float span = light.cosInner - light.cosOuter;
            // When the inner cone is not inside the outer one (span not positive), t is 1, so the
            // penumbra gets no extra falloff.
            const float t = span > 0.0f ? (rho - light.cosOuter) / span : 1.0f;
            scale = scale * devicemath::ToFloat(devicemath::Pow(t, light.falloff));
        }
    }
    return true;
}

void VertexLighting::Light(const float position[3], const float normal[3], float diffuse[4], float specular[3]) const
{
    float n[3] = {normal[0], normal[1], normal[2]};
    Normalise(n);
    // Without a local viewer, the direction to the viewer is the fixed one the header describes.
    float toViewer[3] = {0.0f, 0.0f, -1.0f};
    if (m_localViewer) {
        for (int i = 0; i < 3; ++i) toViewer[i] = -position[i];
        Normalise(toViewer);
    }
    float materialAmbient[3], materialDiffuse[3], materialSpecular[3];
    Rgb(m_material.ambient, materialAmbient);
    Rgb(m_material.diffuse, materialDiffuse);
    Rgb(m_material.specular, materialSpecular);
    float lit[3], shine[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) lit[i] = m_ambient[i] * materialAmbient[i];
    for (const CameraLight& light : m_lights) {
        float toLight[3];
        // The light's ambient term is scaled by attenuation and spot as well, so a light that
        // Contribution rejects adds no ambient either.
        float scale = 1.0f;
        if (!Contribution(light, position, toLight, scale)) continue;
        const float lambert = Dot(n, toLight);
        const float diffuseTerm = lambert > 0.0f ? lambert : 0.0f;
        for (int i = 0; i < 3; ++i)
            lit[i] += (light.ambient[i] * materialAmbient[i] + light.diffuse[i] * materialDiffuse[i] * diffuseTerm) * scale;
        // A surface facing away from the light gets no highlight even if the half vector would
        // face it.
        if (!m_specular || !(lambert > 0.0f)) continue;
        float half[3] = {toLight[0] + toViewer[0], toLight[1] + toViewer[1], toLight[2] + toViewer[2]};
        Normalise(half);
        const float facing = Dot(n, half);
        const float highlight = devicemath::ToFloat(devicemath::Pow(facing > 0.0f ? facing : 0.0f, m_material.power));
        for (int i = 0; i < 3; ++i) shine[i] += light.specular[i] * materialSpecular[i] * highlight * scale;
    }
    const float emissive[3] = {m_material.emissive.r, m_material.emissive.g, m_material.emissive.b};
    for (int i = 0; i < 3; ++i) {
        diffuse[i] = devicemath::Saturate(emissive[i] + lit[i]);
        specular[i] = devicemath::Saturate(shine[i]);
    }
    // Alpha comes only from the material; the lights never change it.
    diffuse[3] = devicemath::Saturate(m_material.diffuse.a);
}
