/*
 * Builds the device's starting render and texture-stage state, and reads float-valued render
 * states back from the 32-bit slots they are stored in. Float states are stored as their bit
 * patterns, so FloatBits and GetFloat are inverse copies.
 */
#include "device/DeviceState.h"

#include <cstring>

float DeviceState::GetFloat(RenderState state) const
{
    const std::uint32_t bits = Get(state);
    float value = 0.0f;
    // memcpy reinterprets the stored bits as a float without breaking aliasing rules; FogEnd's
    // default, for example, reads back as 1.0.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

namespace {

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

DeviceState DefaultDeviceState(bool depthBuffer)
{
    DeviceState state;
    // Writes into the render array at the enum's index. States not set here keep the value a
    // default-constructed DeviceState holds.
    auto set = [&state](RenderState which, std::uint32_t value) { state.render[static_cast<std::size_t>(which)] = value; };
    set(RenderState::ZEnable, depthBuffer ? 1 : 0);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::ZFunc, static_cast<std::uint32_t>(CompareFunc::LessEqual));
    set(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
    set(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
    set(RenderState::CullMode, static_cast<std::uint32_t>(Cull::CCW));
    set(RenderState::Lighting, 1);
    set(RenderState::LocalViewer, 1);
    set(RenderState::FogStart, FloatBits(0.0f));
    set(RenderState::FogEnd, FloatBits(1.0f));
    set(RenderState::StencilFunc, static_cast<std::uint32_t>(CompareFunc::Always));
    set(RenderState::StencilFail, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilZFail, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilMask, 0xFFFFFFFFu);
    set(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    // Every stage gets the same wrap addressing, point filtering without mips and no texture
    // transform; only the operations differ between stages.
    for (std::uint32_t index = 0; index < kDeviceStageCount; ++index) {
        auto& stage = state.stage[index];
        auto setStage = [&stage](TextureStageState which, std::uint32_t value) {
            stage[static_cast<std::size_t>(which)] = value;
        };
        const bool first = index == 0;
        // Stage 0 multiplies the texture colour by the current colour and takes its alpha from the
        // texture; every later stage starts disabled.
        setStage(TextureStageState::ColorOp, static_cast<std::uint32_t>(first ? TextureOp::Modulate : TextureOp::Disable));
        setStage(TextureStageState::ColorArg1, static_cast<std::uint32_t>(TextureArg::Texture));
        setStage(TextureStageState::ColorArg2, static_cast<std::uint32_t>(TextureArg::Current));
        setStage(TextureStageState::AlphaOp, static_cast<std::uint32_t>(first ? TextureOp::SelectArg1 : TextureOp::Disable));
        setStage(TextureStageState::AlphaArg1, static_cast<std::uint32_t>(TextureArg::Texture));
        setStage(TextureStageState::AlphaArg2, static_cast<std::uint32_t>(TextureArg::Current));
        // By default, stage n reads texture coordinate set n.
        setStage(TextureStageState::TexCoordIndex, index);
        setStage(TextureStageState::AddressU, static_cast<std::uint32_t>(TextureAddress::Wrap));
        setStage(TextureStageState::AddressV, static_cast<std::uint32_t>(TextureAddress::Wrap));
        setStage(TextureStageState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
        setStage(TextureStageState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
        setStage(TextureStageState::MipFilter, static_cast<std::uint32_t>(TextureFilter::None));
        setStage(TextureStageState::TextureTransformFlags, static_cast<std::uint32_t>(TextureTransformFlag::Disable));
    }
    return state;
}
