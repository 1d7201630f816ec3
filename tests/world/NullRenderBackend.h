#pragma once

#include "render/RenderBackend.h"

// A backend that draws nothing, so that a real Renderer can stand behind the world's draw
// pass without a device. Every step succeeds; the optional state changes keep their
// do-nothing defaults.
class NullRenderBackend : public RenderBackend {
public:
    const char* ClassName() const override { return "NullRenderer"; }
    ERROR_CODE resetDevice() override { return ERROR_NONE; }
    void releaseDevice() override {}
    ERROR_CODE closeDevice() override { return ERROR_NONE; }
    void ClearBuffers(int, int, int) override {}
    int BeginScene() override { return 1; }
    int Present() override { return 1; }
    ERROR_CODE CreateTexture(Texture*) override { return ERROR_NONE; }
    ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo*) override { return ERROR_NONE; }
    void SetTransform(TRANSFORM_TYPE, const MATRIX44&) override {}
    std::uint32_t ColorToVertexColor(float, float, float, float) const override { return 0; }
    int drawDynamicPrimitives(const PrimitiveInfo*, int) override { return 1; }
    int drawStaticPrimitives(const PrimitiveInfo*, int) override { return 1; }
    int HasPerTextureStates() const override { return 0; }
};
