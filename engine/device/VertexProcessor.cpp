/*
 * Turns one raw vertex into a ClipVertex in the current device state. The constructor caches the
 * state flags, the fog range, the world-view product and a VertexLighting built from the same
 * state. Process then calls Read to unpack the fields in layout order, transforms position and
 * normal unless the vertex is pretransformed, fills the colour attributes by lighting or from the
 * vertex colour, and calls StageCoordinates before writing fog. m_state is held by reference, so
 * the DeviceState must outlive the processor.
 */
#include "device/VertexProcessor.h"

#include "device/DeviceMath.h"

#include <cmath>
#include <cstring>

namespace {

// The row (v0, v1, v2, v3) times m, summed left to right.
void MultiplyRow(const float v[4], const MATRIX44& m, float out[4])
{
    // Summing left to right keeps the result identical wherever this product is computed the same
    // way.
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

} // namespace

// Pretransformed vertices are never lit, even when the Lighting state is on.
VertexProcessor::VertexProcessor(const DeviceState& state, std::uint32_t layout, std::uint32_t maxActiveLights)
    : m_state(state), m_layout(layout), m_pretransformed((layout & VertexLayout::XYZRHW) != 0),
      m_lit(!m_pretransformed && state.Enabled(RenderState::Lighting)),
      m_vertexFog(state.Enabled(RenderState::FogEnable) &&
                  state.Get(RenderState::FogTableMode) == static_cast<std::uint32_t>(FogMode::None) &&
                  state.Get(RenderState::FogVertexMode) == static_cast<std::uint32_t>(FogMode::Linear)),
      m_rangeFog(state.Enabled(RenderState::RangeFogEnable)), m_fogStart(state.GetFloat(RenderState::FogStart)),
      m_fogEnd(state.GetFloat(RenderState::FogEnd)), m_worldView(state.world * state.view),
      m_lighting(state, maxActiveLights)
{
}

VertexProcessor::Fields VertexProcessor::Read(const std::uint8_t* vertex) const
{
    Fields fields{};
    const std::uint8_t* at = vertex;
    // Each field follows the previous one in a fixed order. For example, XYZ with NORMAL, DIFFUSE
    // and TEX1 puts the position at bytes 0 to 11, the normal at 12 to 23, the colour at 24 to 27
    // and u, v at 28 to 35.
    const std::size_t positionBytes = m_pretransformed ? 16 : 12;
    std::memcpy(fields.position, at, positionBytes);
    // XYZ positions get w = 1 so that the translation row of the world-view matrix applies.
    if (!m_pretransformed) fields.position[3] = 1.0f;
    at += positionBytes;
    if (m_layout & VertexLayout::NORMAL) {
        std::memcpy(fields.normal, at, 12);
        at += 12;
    }
    // Without a DIFFUSE field the colour is opaque white. A missing normal stays zero, so lights
    // then add only their ambient term.
    fields.diffuse = 0xFFFFFFFFu;
    if (m_layout & VertexLayout::DIFFUSE) {
        std::memcpy(&fields.diffuse, at, 4);
        at += 4;
    }
    // TEX2 wins over TEX1. Sets that are not read stay (0, 0) from the zeroed Fields.
    const int sets = (m_layout & VertexLayout::TEX2) ? 2 : ((m_layout & VertexLayout::TEX1) ? 1 : 0);
    for (int set = 0; set < sets; ++set) {
        std::memcpy(fields.texCoords[set], at, 8);
        at += 8;
    }
    return fields;
}

void VertexProcessor::StageCoordinates(const Fields& fields, const float cameraNormal[3], float* out) const
{
    for (std::uint32_t stage = 0; stage < kDeviceStageCount; ++stage) {
        const std::uint32_t index = m_state.Stage(stage, TextureStageState::TexCoordIndex);
        float u = 0.0f, v = 0.0f;
        // The camera-space normal flag is tested before the set index, so the low bits are ignored
        // when it is set. A normal of (0, 1, 0) gives (0.5, 0).
        if (index & TexCoordIndexFlags::CAMERASPACENORMAL) {
            u = 0.5f + 0.5f * cameraNormal[0];
            v = 0.5f - 0.5f * cameraNormal[1];
        } else if ((index & 0xFFFFu) < 2) {
            u = fields.texCoords[index & 0xFFFFu][0];
            v = fields.texCoords[index & 0xFFFFu][1];
        }
        if (m_state.Stage(stage, TextureStageState::TextureTransformFlags) ==
            static_cast<std::uint32_t>(TextureTransformFlag::Count2)) {
            const MATRIX44& m = m_state.textureTransform[stage];
            // The third row acts as the translation, because the row is (u, v, 1, 0).
            const float tu = u * m.m[0][0] + v * m.m[1][0] + m.m[2][0];
            const float tv = u * m.m[0][1] + v * m.m[1][1] + m.m[2][1];
            u = tu;
            v = tv;
        }
        out[2 * stage] = u;
        out[2 * stage + 1] = v;
    }
}

void VertexProcessor::Process(const std::uint8_t* vertex, ClipVertex& out) const
{
    const Fields fields = Read(vertex);
    float camera[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float cameraNormal[3] = {0.0f, 0.0f, 0.0f};
    if (m_pretransformed) {
        // XYZRHW values already hold screen x, y, depth and 1/w. camera and cameraNormal stay at
        // their defaults, so a sphere-map stage gives (0.5, 0.5).
        std::memcpy(out.position, fields.position, sizeof(out.position));
    } else {
        MultiplyRow(fields.position, m_worldView, camera);
        MultiplyRow(camera, m_state.projection, out.position);
        const MATRIX44& m = m_worldView;
        // The normal goes through the world-view 3 x 3 part, then is normalised with the same zero
        // and non-finite guard as the lighting code.
        for (int j = 0; j < 3; ++j)
            cameraNormal[j] = fields.normal[0] * m.m[0][j] + fields.normal[1] * m.m[1][j] + fields.normal[2] * m.m[2][j];
        const float length = std::sqrt(cameraNormal[0] * cameraNormal[0] + cameraNormal[1] * cameraNormal[1] +
                                       cameraNormal[2] * cameraNormal[2]);
        for (float& component : cameraNormal)
            component = (length > 0.0f && length - length == 0.0f) ? component / length : 0.0f;
    }
    float* attributes = out.attributes;
    if (m_lit) {
        // Lighting receives the camera-space position, so a local viewer and the light distances
        // are measured from the camera.
        m_lighting.Light(camera, cameraNormal, attributes + kAttrDiffuseR, attributes + kAttrSpecularR);
    } else {
        for (int channel = 0; channel < 3; ++channel)
            attributes[kAttrDiffuseR + channel] =
                static_cast<float>((fields.diffuse >> (16 - 8 * channel)) & 0xFFu) * (1.0f / 255.0f);
        attributes[kAttrDiffuseA] = static_cast<float>(fields.diffuse >> 24) * (1.0f / 255.0f);
        attributes[kAttrSpecularR] = attributes[kAttrSpecularG] = attributes[kAttrSpecularB] = 0.0f;
    }
    StageCoordinates(fields, cameraNormal, attributes + kAttrTex0U);
    // A fog value of 1 is written whenever vertex fog does not apply, including for every
    // pretransformed vertex.
    attributes[kAttrFog] = 1.0f;
    if (m_vertexFog && !m_pretransformed) {
        // Range fog uses the full camera-space distance; otherwise only the depth along z counts.
        const float distance = m_rangeFog ? std::sqrt(camera[0] * camera[0] + camera[1] * camera[1] + camera[2] * camera[2])
                                          : camera[2];
        attributes[kAttrFog] = devicemath::LinearFog(distance, m_fogStart, m_fogEnd);
    }
}
