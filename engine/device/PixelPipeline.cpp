/*
 * Shades one fragment at a time against a device state and a render target. The constructor copies
 * the render states it needs into members. Texture stage states, textures and the stencil op
 * states are still read from the referenced state on every fragment. Shade runs the stencil and
 * depth tests first, and these may write stencil and depth even for a fragment they drop. It then
 * runs the texture stages, specular, fog and blending, and writes one packed colour.
 */
#include "device/PixelPipeline.h"

#include "device/DeviceMath.h"

namespace {

// Compares incoming with stored, in that order, so Less passes when incoming is the smaller.
// Always and any unknown value fall to the default and pass.
bool Compare(std::uint32_t func, std::uint32_t incoming, std::uint32_t stored)
{
    switch (static_cast<CompareFunc>(func)) {
    case CompareFunc::Never: return false;
    case CompareFunc::Less: return incoming < stored;
    case CompareFunc::Equal: return incoming == stored;
    case CompareFunc::LessEqual: return incoming <= stored;
    case CompareFunc::Greater: return incoming > stored;
    case CompareFunc::NotEqual: return incoming != stored;
    case CompareFunc::GreaterEqual: return incoming >= stored;
    default: return true;
    }
}

// Scales the byte at shift to [0, 1]. Shifts 16, 8 and 0 give red, green and blue of A8R8G8B8; for
// example 0x80 becomes 128 / 255, about 0.502.
float Channel(std::uint32_t color, int shift)
{
    return static_cast<float>((color >> shift) & 0xFFu) * (1.0f / 255.0f);
}

// Tells whether the op uses a texture argument at all: Disable uses no argument, and SelectArg1
// ignores arg2.
bool ReadsTexture(TextureOp op, TextureArg arg1, TextureArg arg2)
{
    switch (op) {
    case TextureOp::SelectArg1: return arg1 == TextureArg::Texture;
    case TextureOp::SelectArg2: return arg2 == TextureArg::Texture;
    case TextureOp::Modulate:
    case TextureOp::Add: return arg1 == TextureArg::Texture || arg2 == TextureArg::Texture;
    default: return false;
    }
}

// Maps 0 and any value past Add to Disable, so an unset or unknown colour op ends the stages.
TextureOp OpOf(std::uint32_t value)
{
    if (value >= static_cast<std::uint32_t>(TextureOp::SelectArg1) && value <= static_cast<std::uint32_t>(TextureOp::Add))
        return static_cast<TextureOp>(value);
    return TextureOp::Disable;
}

// Any value other than Diffuse or Texture reads the running colour.
TextureArg ArgOf(std::uint32_t value)
{
    if (value == static_cast<std::uint32_t>(TextureArg::Diffuse)) return TextureArg::Diffuse;
    if (value == static_cast<std::uint32_t>(TextureArg::Texture)) return TextureArg::Texture;
    return TextureArg::Current;
}

// The op on arguments a and b, channels [first, first + count).
void Combine(TextureOp op, const float* a, const float* b, int first, int count, float* out)
{
    for (int i = first; i < first + count; ++i) {
        switch (op) {
        case TextureOp::SelectArg1: out[i] = a[i]; break;
        case TextureOp::SelectArg2: out[i] = b[i]; break;
        case TextureOp::Modulate: out[i] = a[i] * b[i]; break;
        // Only Add reaches here, because Stages never combines a Disable op. The sum is clamped,
        // so 0.7 + 0.6 gives 1.0.
        default: out[i] = devicemath::Saturate(a[i] + b[i]); break;
        }
    }
}

void BlendFactor(std::uint32_t blend, const float source[4], const float destination[3], float factor[3])
{
    for (int i = 0; i < 3; ++i) {
        switch (static_cast<::Blend>(blend)) {
        case ::Blend::Zero: factor[i] = 0.0f; break;
        case ::Blend::SrcColor: factor[i] = source[i]; break;
        case ::Blend::InvSrcColor: factor[i] = 1.0f - source[i]; break;
        case ::Blend::SrcAlpha: factor[i] = source[3]; break;
        case ::Blend::InvSrcAlpha: factor[i] = 1.0f - source[3]; break;
        // Destination alpha counts as 1, so InvDestAlpha gives 0 and DestAlpha, in the default,
        // gives 1.
        case ::Blend::InvDestAlpha: factor[i] = 0.0f; break;
        case ::Blend::DestColor: factor[i] = destination[i]; break;
        case ::Blend::InvDestColor: factor[i] = 1.0f - destination[i]; break;
        default: factor[i] = 1.0f; break;  // One, DestAlpha (opaque) and unknown values
        }
    }
}

} // namespace

// The stencil ref and masks are cut to the target's stencil bits, so with no stencil bits every
// stencil compare is 0 against 0. Table fog needs table mode Linear, and vertex fog needs table
// mode None with vertex mode Linear. Exp and Exp2 in either mode therefore turn both off.
PixelPipeline::PixelPipeline(const DeviceState& state, RenderTarget& target)
    : m_state(state), m_target(target),
      m_stencil(state.Enabled(RenderState::StencilEnable) && target.depthBits > 0),
      m_depth(state.Enabled(RenderState::ZEnable) && target.depthBits > 0),
      m_depthWrite(state.Enabled(RenderState::ZWriteEnable)), m_depthFunc(state.Get(RenderState::ZFunc)),
      m_stencilFunc(state.Get(RenderState::StencilFunc)),
      m_stencilRef(state.Get(RenderState::StencilRef) & target.StencilMask()),
      m_stencilMask(state.Get(RenderState::StencilMask) & target.StencilMask()),
      m_stencilWriteMask(state.Get(RenderState::StencilWriteMask) & target.StencilMask()),
      m_specular(state.Enabled(RenderState::SpecularEnable)),
      m_tableFog(state.Enabled(RenderState::FogEnable) &&
                 state.Get(RenderState::FogTableMode) == static_cast<std::uint32_t>(FogMode::Linear)),
      m_vertexFog(state.Enabled(RenderState::FogEnable) &&
                  state.Get(RenderState::FogTableMode) == static_cast<std::uint32_t>(FogMode::None) &&
                  state.Get(RenderState::FogVertexMode) == static_cast<std::uint32_t>(FogMode::Linear)),
      m_fogStart(state.GetFloat(RenderState::FogStart)), m_fogEnd(state.GetFloat(RenderState::FogEnd)),
      m_blend(state.Enabled(RenderState::AlphaBlendEnable)), m_srcBlend(state.Get(RenderState::SrcBlend)),
      m_destBlend(state.Get(RenderState::DestBlend))
{
    for (std::uint32_t stage = 0; stage < kDeviceStageCount; ++stage)
        m_samplers[stage] = StageSampler::FromState(state, stage);
    const std::uint32_t fog = state.Get(RenderState::FogColor);
    // FogColor is A8R8G8B8, so i = 0, 1, 2 take shifts 16, 8, 0 (red, green, blue).
    for (int i = 0; i < 3; ++i) m_fogColor[i] = Channel(fog, 16 - 8 * i);
}

void PixelPipeline::ApplyStencilOp(std::uint32_t op, std::size_t pixel)
{
    // bits is the format's largest stencil value, for example 0xFF for 8 bits or 0x1 for 1 bit.
    // Saturating and wrapping both stay within it.
    const std::uint32_t bits = m_target.StencilMask();
    const std::uint32_t stored = m_target.stencil[pixel];
    std::uint32_t value = stored;
    switch (static_cast<StencilOp>(op)) {
    case StencilOp::Zero: value = 0; break;
    case StencilOp::Replace: value = m_stencilRef; break;
    case StencilOp::IncrSat: value = stored < bits ? stored + 1 : bits; break;
    case StencilOp::DecrSat: value = stored > 0 ? stored - 1 : 0; break;
    case StencilOp::Invert: value = ~stored & bits; break;
    // Wraps within the bits: with 4 bits, 15 + 1 becomes 0 and 0 - 1 becomes 15.
    case StencilOp::Incr: value = (stored + 1) & bits; break;
    case StencilOp::Decr: value = (stored - 1) & bits; break;
    // Keep and unknown ops leave the stored value as it was and write nothing.
    default: return;
    }
    // Only bits in the write mask change. For example, stored 0x0F inverted in 8 bits is 0xF0;
    // with write mask 0x0F the pixel becomes 0x00.
    m_target.stencil[pixel] = static_cast<std::uint8_t>((stored & ~m_stencilWriteMask) | (value & m_stencilWriteMask));
}

bool PixelPipeline::StencilAndDepth(const Fragment& fragment, std::size_t pixel)
{
    // The stencil test compares the masked ref with the masked stored value. A failure drops the
    // pixel before depth is read or written.
    if (m_stencil &&
        !Compare(m_stencilFunc, m_stencilRef & m_stencilMask, m_target.stencil[pixel] & m_stencilMask)) {
        ApplyStencilOp(m_state.Get(RenderState::StencilFail), pixel);
        return false;
    }
    if (m_depth) {
        const std::uint32_t depth = m_target.QuantiseDepth(fragment.z);
        if (!Compare(m_depthFunc, depth, m_target.depth[pixel])) {
            if (m_stencil) ApplyStencilOp(m_state.Get(RenderState::StencilZFail), pixel);
            return false;
        }
        // Depth is written only after its test passes. The StencilPass op below also runs when
        // depth testing is off.
        if (m_depthWrite) m_target.depth[pixel] = depth;
    }
    if (m_stencil) ApplyStencilOp(m_state.Get(RenderState::StencilPass), pixel);
    return true;
}

void PixelPipeline::Stages(const Fragment& fragment, float color[4]) const
{
    // The running colour starts as the interpolated diffuse, clamped to [0, 1]. diffuseColor keeps
    // that value, so a Diffuse argument means the same thing in every stage.
    const float* diffuse = fragment.attributes + kAttrDiffuseR;
    float current[4];
    for (int i = 0; i < 4; ++i) current[i] = devicemath::Saturate(diffuse[i]);
    const float diffuseColor[4] = {current[0], current[1], current[2], current[3]};
    for (std::uint32_t stage = 0; stage < kDeviceStageCount; ++stage) {
        const TextureOp colorOp = OpOf(m_state.Stage(stage, TextureStageState::ColorOp));
        // A Disable colour op ends the chain here, so no later stage runs.
        if (colorOp == TextureOp::Disable) break;
        const TextureOp alphaOp = OpOf(m_state.Stage(stage, TextureStageState::AlphaOp));
        const TextureArg colorArgs[2] = {ArgOf(m_state.Stage(stage, TextureStageState::ColorArg1)),
                                         ArgOf(m_state.Stage(stage, TextureStageState::ColorArg2))};
        const TextureArg alphaArgs[2] = {ArgOf(m_state.Stage(stage, TextureStageState::AlphaArg1)),
                                         ArgOf(m_state.Stage(stage, TextureStageState::AlphaArg2))};
        const TextureImage* texture = m_state.texture[stage].get();
        float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const bool colorReads = ReadsTexture(colorOp, colorArgs[0], colorArgs[1]);
        const bool alphaReads = ReadsTexture(alphaOp, alphaArgs[0], alphaArgs[1]);
        // Sampling happens only when an op reads the texture. Each stage uses its own coordinate
        // pair (stage 1 reads the pair after stage 0's) and its own gradients.
        if (texture != nullptr && (colorReads || alphaReads)) {
            const float* uv = fragment.attributes + kAttrTex0U + 2 * stage;
            m_samplers[stage].Sample(*texture, uv[0], uv[1], fragment.texGradient[stage], texel);
        }
        auto pick = [&](TextureArg arg) -> const float* {
            if (arg == TextureArg::Texture) return texel;
            return arg == TextureArg::Diffuse ? diffuseColor : current;
        };
        float result[4] = {current[0], current[1], current[2], current[3]};
        // An op that reads a missing texture is skipped, so result keeps the input and the stage
        // passes its colour through.
        if (!(colorReads && texture == nullptr)) Combine(colorOp, pick(colorArgs[0]), pick(colorArgs[1]), 0, 3, result);
        // With alpha op Disable, the alpha already in current stays, because result began as a
        // copy of current.
        if (alphaOp != TextureOp::Disable && !(alphaReads && texture == nullptr))
            Combine(alphaOp, pick(alphaArgs[0]), pick(alphaArgs[1]), 3, 1, result);
        for (int i = 0; i < 4; ++i) current[i] = result[i];
    }
    for (int i = 0; i < 4; ++i) color[i] = current[i];
}

void PixelPipeline::Fog(const Fragment& fragment, float color[4]) const
{
    float factor = 1.0f;
    // Table fog uses the pixel's clip-space w, and vertex fog uses the interpolated per-vertex
    // factor. A factor of 1 leaves the colour unchanged; 0 gives FogColor.
    if (m_tableFog) factor = devicemath::LinearFog(devicemath::ToFloat(fragment.eyeW), m_fogStart, m_fogEnd);
    else if (m_vertexFog) factor = devicemath::Saturate(fragment.attributes[kAttrFog]);
    else return;
    // For example, factor 0.25 with colour 1.0 and fog 0.0 gives 0.25.
    for (int i = 0; i < 3; ++i) color[i] = factor * color[i] + (1.0f - factor) * m_fogColor[i];
}

std::uint32_t PixelPipeline::Blend(const float color[4], std::uint32_t destination) const
{
    float result[3] = {color[0], color[1], color[2]};
    // Without blending, the unclamped colour goes straight to ToByte, which does the clamping.
    if (m_blend) {
        float source[4];
        for (int i = 0; i < 4; ++i) source[i] = devicemath::Saturate(color[i]);
        const float dest[3] = {Channel(destination, 16), Channel(destination, 8), Channel(destination, 0)};
        float sourceFactor[3], destFactor[3];
        BlendFactor(m_srcBlend, source, dest, sourceFactor);
        BlendFactor(m_destBlend, source, dest, destFactor);
        // For example, SrcAlpha / InvSrcAlpha with source 1.0 and alpha 0.25 over destination 0.0
        // gives 0.25, stored as 64.
        for (int i = 0; i < 3; ++i) result[i] = source[i] * sourceFactor[i] + dest[i] * destFactor[i];
    }
    // Alpha is always written as 0xFF, which matches the opaque destination alpha BlendFactor
    // assumes.
    return 0xFF000000u | (devicemath::ToByte(result[0]) << 16) | (devicemath::ToByte(result[1]) << 8) |
           devicemath::ToByte(result[2]);
}

void PixelPipeline::Shade(const Fragment& fragment)
{
    // Row-major index: width 640, x 10, y 2 gives 2 * 640 + 10 = 1290.
    const std::size_t pixel = std::size_t{fragment.y} * m_target.width + fragment.x;
    // A dropped fragment may still have changed stencil or depth, but never colour.
    if (!StencilAndDepth(fragment, pixel)) return;
    float color[4];
    Stages(fragment, color);
    // The colour and the specular are each clamped before they are added, and the sum is clamped
    // again.
    if (m_specular) {
        for (int i = 0; i < 3; ++i)
            color[i] = devicemath::Saturate(devicemath::Saturate(color[i]) +
                                            devicemath::Saturate(fragment.attributes[kAttrSpecularR + i]));
    }
    Fog(fragment, color);
    m_target.color[pixel] = Blend(color, m_target.color[pixel]);
}
