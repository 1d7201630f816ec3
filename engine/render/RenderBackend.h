#pragma once

#include <vek/ErrorCode.h>
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "render/RenderTypes.h"

#include <cstdint>

class Material;
class Renderer;
class Texture;
struct PrimitiveInfo;

// What a graphics API must provide beneath the Renderer. The renderer keeps every cache,
// bucket, light slot and counter itself and calls a backend only for real device work and
// real state changes, so an OpenGL, a software or a recording backend fits beneath it
// unchanged. Operations with a body are optional: their default does nothing, which suits
// a backend without that feature. The rest (the device cycle, the frame, device copies,
// transforms, colour packing and the draws) every backend supplies, since the renderer
// relies on their results or the picture depends on them.
// A backend reads what it needs (window, display settings, transforms, cached stage
// textures, fog and ambient values, current material) from the renderer it is attached to.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // Called once by the renderer that owns the backend, before anything else.
    void Attach(Renderer* renderer) { m_renderer = renderer; }

    virtual const char* ClassName() const = 0;

    // Device cycle. resetDevice creates or resets the device from the display defaults;
    // releaseDevice frees the device's resources before a reset; closeDevice frees all.
    virtual ERROR_CODE resetDevice() = 0;
    virtual void releaseDevice() = 0;
    virtual ERROR_CODE closeDevice() = 0;
    virtual void registerVertexFormats() {}
    virtual void createDynamicBuffers() {}
    virtual void LogAdapterInfo() {}
    virtual void restoreDisplayMode() {}

    // The frame.
    virtual void ClearBuffers(int color, int depth, int stencil) = 0;
    // Non-zero when the scene began.
    virtual int BeginScene() = 0;
    virtual void EndScene() {}
    virtual int Present() = 0;

    // Device copies of resources.
    virtual ERROR_CODE CreateTexture(Texture* texture) = 0;
    // Dynamic primitive infos get no device data.
    virtual ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo* info) = 0;

    // Passes a transform on to the device; the renderer stores it afterwards.
    virtual void SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix) = 0;
    virtual void SetTextureTransform(int /*stage*/, const MATRIX44& /*matrix*/) {}
    // Packs a colour of components in 0..1 for vertex colours.
    virtual std::uint32_t ColorToVertexColor(float r, float g, float b, float a) const = 0;

    // The backend's own fixed states, sent after the renderer's base states.
    virtual void initRenderStates() {}
    virtual void applyTextureStates(Texture* /*texture*/) {}
    // Non-zero when the primitives were drawn.
    virtual int drawDynamicPrimitives(const PrimitiveInfo* info, int pass) = 0;
    virtual int drawStaticPrimitives(const PrimitiveInfo* info, int pass) = 0;
    // Non-zero when filtering and addressing belong to the texture object.
    virtual int HasPerTextureStates() const = 0;

    // State changes; the renderer sends only what differs from its caches.
    virtual void applyClearColor() {}
    virtual void setRenderFlag(std::uint32_t /*flag*/, int /*on*/) {}
    virtual void setBlendModes(BLEND_MODE /*source*/, BLEND_MODE /*destination*/) {}
    virtual void setStencilMode(STENCIL_MODE /*mode*/) {}
    virtual void setTextureProperty(int /*stage*/, std::uint32_t /*property*/, int /*on*/) {}
    virtual void setColorOp(int /*stage*/, TEXTURE_OP /*op*/) {}
    virtual void setAlphaOp(int /*stage*/, TEXTURE_OP /*op*/) {}
    virtual void setTexCoordIndex(int /*stage*/, int /*index*/) {}
    // Loads the colours of the renderer's current material.
    virtual void setHardwareMaterial() {}
    // Binds the renderer's cached texture of the stage, or none.
    virtual void bindTexture(int /*stage*/) {}
    // Loads the renderer's fog colour, start and end, linear.
    virtual void applyFog() {}
    // Loads the renderer's ambient colour.
    virtual void applyAmbientLight() {}
    virtual void setHardwareViewport(int /*width*/, int /*height*/) {}
    virtual void setDirectionalLight(int /*slot*/, const VECTOR3& /*direction*/, const VECTOR4& /*color*/,
                                     float /*specularFactor*/) {}
    virtual void setPointLight(int /*slot*/, const VECTOR3& /*position*/, const VECTOR4& /*color*/, float /*range*/,
                               float /*specularFactor*/) {}
    virtual void setSpotLight(int /*slot*/, const VECTOR3& /*position*/, const VECTOR3& /*direction*/,
                              const VECTOR4& /*color*/, float /*coneAngle*/, float /*range*/,
                              float /*specularFactor*/) {}
    virtual void disableLight(int /*slot*/) {}

protected:
    Renderer* renderer() const { return m_renderer; }

private:
    Renderer* m_renderer = nullptr;  // the owner
};

// Makes a backend, or returns null after reporting why.
using RenderBackendFactory = RenderBackend* (*)();
