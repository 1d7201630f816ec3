#pragma once

#include "device/DeviceState.h"
#include "device/ProcessedVertex.h"
#include "device/VertexLighting.h"

#include <cstdint>

// Turns one vertex of a vertex buffer into a ClipVertex for the current state:
//  - XYZ vertices: camera position P = (x, y, z, 1) x world x view, clip = P x projection;
//    lit (VertexLighting) when Lighting is on, else the diffuse is the vertex colour or
//    opaque white and the specular black.
//  - XYZRHW vertices skip transform and lighting: screen x, y, depth z and 1/w pass on.
//  - Stage coordinates: the set TexCoordIndex names (0 or 1; a missing set gives (0, 0)), or
//    with CAMERASPACENORMAL the sphere-map lookup (0.5 + 0.5 nx, 0.5 - 0.5 ny) of the
//    camera-space normal; with TextureTransformFlags Count2 the row (u, v, 1, 0) times the
//    stage's texture transform gives the first two results.
//  - Vertex fog (FogEnable, FogTableMode None, FogVertexMode Linear): the linear factor of
//    the camera depth P.z, or of |P| with RangeFogEnable.
class VertexProcessor {
public:
    VertexProcessor(const DeviceState& state, std::uint32_t layout, std::uint32_t maxActiveLights);

    void Process(const std::uint8_t* vertex, ClipVertex& out) const;
    bool Pretransformed() const { return m_pretransformed; }

private:
    struct Fields {
        float position[4];
        float normal[3];
        std::uint32_t diffuse;
        float texCoords[2][2];
    };
    Fields Read(const std::uint8_t* vertex) const;
    void StageCoordinates(const Fields& fields, const float cameraNormal[3], float* out) const;

    const DeviceState& m_state;
    std::uint32_t m_layout;
    bool m_pretransformed;
    bool m_lit;
    bool m_vertexFog;
    bool m_rangeFog;
    float m_fogStart;
    float m_fogEnd;
    MATRIX44 m_worldView;
    VertexLighting m_lighting;
};
