#pragma once

#include "core/Matrix44.h"
#include "device/DeviceTypes.h"
#include "device/SoftwareTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr std::uint32_t kDeviceStageCount = 2;
constexpr std::uint32_t kDeviceLightSlots = 4096;

struct DeviceLightSlot {
    DeviceLight light{};
    bool enabled = false;
};

// Everything a draw reads besides its buffers: the state a device keeps between calls.
struct DeviceState {
    std::array<std::uint32_t, static_cast<std::size_t>(RenderState::Count)> render{};
    std::array<std::array<std::uint32_t, static_cast<std::size_t>(TextureStageState::Count)>, kDeviceStageCount> stage{};
    std::array<std::shared_ptr<const TextureImage>, kDeviceStageCount> texture;
    MATRIX44 world{1.0f};
    MATRIX44 view{1.0f};
    MATRIX44 projection{1.0f};
    std::array<MATRIX44, kDeviceStageCount> textureTransform{MATRIX44{1.0f}, MATRIX44{1.0f}};
    DeviceMaterial material{};
    std::vector<DeviceLightSlot> lights;

    std::uint32_t Get(RenderState state) const { return render[static_cast<std::size_t>(state)]; }
    bool Enabled(RenderState state) const { return Get(state) != 0; }
    float GetFloat(RenderState state) const;
    std::uint32_t Stage(std::uint32_t index, TextureStageState state) const
    {
        return stage[index][static_cast<std::size_t>(state)];
    }
};

// The state of a new (or reset) device; depthBuffer says whether it has a depth buffer
// (ZEnable starts on exactly then).
DeviceState DefaultDeviceState(bool depthBuffer);
