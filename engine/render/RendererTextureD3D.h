#pragma once

#include "device/DeviceResources.h"

// The device handle the Direct3D renderer gives a texture: its device texture, null while
// it has none (never made, or released before a device reset).
struct RendererTextureD3D {
    DeviceTexture* texture = nullptr;

    void Release()
    {
        if (texture != nullptr) texture->Release();
        texture = nullptr;
    }
};
