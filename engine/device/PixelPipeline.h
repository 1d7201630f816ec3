#pragma once

#include "device/DeviceState.h"
#include "device/ProcessedVertex.h"
#include "device/RenderTarget.h"
#include "device/TextureSampler.h"

#include <cstdint>

// One pixel a primitive covers, its attributes interpolated perspective-correctly.
struct Fragment {
    std::uint32_t x;
    std::uint32_t y;
    double z;     // depth, 0 near .. 1 far
    double eyeW;  // w of clip space (the camera depth under a usual projection)
    float attributes[kAttributeCount];
    float texGradient[kDeviceStageCount][4];  // du/dx, dv/dx, du/dy, dv/dy per stage
};

// What happens to a fragment, in this order:
//  1. stencil test (StencilEnable, with a depth/stencil buffer; without stencil bits all
//     values are 0):
//     (ref & mask) func (stored & mask); failing runs StencilFail and drops the pixel;
//  2. depth test (ZEnable, with a depth buffer): the quantised depth func the stored one;
//     failing runs StencilZFail and drops the pixel; passing runs StencilPass and writes the
//     depth when ZWriteEnable;
//  3. the texture stages, from the interpolated diffuse colour: a Disable colour op ends the
//     stages; an op whose arguments read the stage's texture while none is bound passes its
//     input through; a Disable alpha op keeps the alpha;
//  4. the specular colour added (SpecularEnable), clamped;
//  5. fog: FogTableMode Linear by the pixel's w, else the interpolated vertex fog factor:
//     colour = f x colour + (1 - f) x FogColor; Exp and Exp2 modes fog nothing;
//  6. blending (AlphaBlendEnable) with the destination read as opaque;
//  7. each channel to a byte: clamp to [0, 1], floor(v * 255 + 0.5).
// Stencil ops wrap (Incr, Decr) or saturate within the format's stencil bits; the write mask
// chooses the bits written. Unknown enumeration values act as: compare Always, stencil op
// Keep, blend One, texture op Disable, argument Current.
class PixelPipeline {
public:
    PixelPipeline(const DeviceState& state, RenderTarget& target);

    void Shade(const Fragment& fragment);

private:
    bool StencilAndDepth(const Fragment& fragment, std::size_t pixel);
    void ApplyStencilOp(std::uint32_t op, std::size_t pixel);
    void Stages(const Fragment& fragment, float color[4]) const;
    void Fog(const Fragment& fragment, float color[4]) const;
    std::uint32_t Blend(const float color[4], std::uint32_t destination) const;

    const DeviceState& m_state;
    RenderTarget& m_target;
    StageSampler m_samplers[kDeviceStageCount];
    bool m_stencil;
    bool m_depth;
    bool m_depthWrite;
    std::uint32_t m_depthFunc;
    std::uint32_t m_stencilFunc;
    std::uint32_t m_stencilRef;
    std::uint32_t m_stencilMask;
    std::uint32_t m_stencilWriteMask;
    bool m_specular;
    bool m_tableFog;
    bool m_vertexFog;
    float m_fogStart;
    float m_fogEnd;
    float m_fogColor[3];
    bool m_blend;
    std::uint32_t m_srcBlend;
    std::uint32_t m_destBlend;
};
