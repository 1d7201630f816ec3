#pragma once

#include "render/RenderBackend.h"

// A backend that draws nothing, so that a real Renderer can stand behind the world's draw
// pass without a device.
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
    void setRenderFlag(std::uint32_t, int) override {}
    void setBlendModes(BLEND_MODE, BLEND_MODE) override {}
    void setTextureProperty(int, std::uint32_t, int) override {}
    void setColorOp(int, TEXTURE_OP) override {}
    void setAlphaOp(int, TEXTURE_OP) override {}
    void setTexCoordIndex(int, int) override {}
    void setHardwareMaterial() override {}
    void bindTexture(int) override {}
    void applyFog() override {}
    void applyAmbientLight() override {}
    void setDirectionalLight(int, const VECTOR3&, const VECTOR4&, float) override {}
    void setPointLight(int, const VECTOR3&, const VECTOR4&, float, float) override {}
    void setSpotLight(int, const VECTOR3&, const VECTOR3&, const VECTOR4&, float, float, float) override {}
    void disableLight(int) override {}
};
