#pragma once

#include "platform/SoftwareSurface.h"
#include "render/RenderBackend.h"

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

// A renderer backend without a device: it records every call with its arguments, in
// order, and can be told to fail any of them. With echo on, each call is also written to
// the engine log as "backend: <call>".
class RecordingBackend : public RenderBackend {
public:
    RecordingBackend() = default;

    const char* ClassName() const override { return "Recording renderer"; }

    // Makes the named operation fail from now on ("resetDevice", "BeginScene", ...).
    void Fail(const std::string& operation) { m_failing.push_back(operation); }
    void Succeed() { m_failing.clear(); }
    // The calls recorded so far; TakeCalls empties the record.
    const std::vector<std::string>& Calls() const { return m_calls; }
    std::vector<std::string> TakeCalls();
    void SetEcho(bool echo) { m_echo = echo; }

    ERROR_CODE resetDevice() override;
    void releaseDevice() override;
    ERROR_CODE closeDevice() override;
    void registerVertexFormats() override;
    void createDynamicBuffers() override;
    void restoreDisplayMode() override;
    void ClearBuffers(int color, int depth, int stencil) override;
    int BeginScene() override;
    void EndScene() override;
    int Present() override;
    ERROR_CODE CreateTexture(Texture* texture) override;
    ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo* info) override;
    void SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix) override;
    void SetTextureTransform(int stage, const MATRIX44& matrix) override;
    std::uint32_t ColorToVertexColor(float r, float g, float b, float a) const override;
    void initRenderStates() override;
    void applyTextureStates(Texture* texture) override;
    int drawDynamicPrimitives(const PrimitiveInfo* info, int pass) override;
    int drawStaticPrimitives(const PrimitiveInfo* info, int pass) override;
    int HasPerTextureStates() const override { return m_perTextureStates; }
    void applyClearColor() override;
    void setRenderFlag(std::uint32_t flag, int on) override;
    void setBlendModes(BLEND_MODE source, BLEND_MODE destination) override;
    void setStencilMode(STENCIL_MODE mode) override;
    void setTextureProperty(int stage, std::uint32_t property, int on) override;
    void setColorOp(int stage, TEXTURE_OP op) override;
    void setAlphaOp(int stage, TEXTURE_OP op) override;
    void setTexCoordIndex(int stage, int index) override;
    void setHardwareMaterial() override;
    void bindTexture(int stage) override;
    void applyFog() override;
    void applyAmbientLight() override;
    void setHardwareViewport(int width, int height) override;
    void setDirectionalLight(int slot, const VECTOR3& direction, const VECTOR4& color, float specularFactor) override;
    void setPointLight(int slot, const VECTOR3& position, const VECTOR4& color, float range,
                       float specularFactor) override;
    void setSpotLight(int slot, const VECTOR3& position, const VECTOR3& direction, const VECTOR4& color,
                      float coneAngle, float range, float specularFactor) override;
    void disableLight(int slot) override;

    // From now on Present also presents frame (width x height) through surface, as a
    // software device would; the backend holds the surface weakly.
    void PresentThrough(const std::shared_ptr<SoftwareSurface>& surface, std::vector<std::uint32_t> frame,
                        std::uint32_t width, std::uint32_t height);

    // Whether stage states belong to textures (as under OpenGL) or are sent per stage.
    void SetPerTextureStates(int on) { m_perTextureStates = on; }

private:
    void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool failing(const char* operation) const;

    std::vector<std::string> m_calls;
    std::vector<std::string> m_failing;
    bool m_echo = false;
    int m_perTextureStates = 0;
    std::weak_ptr<SoftwareSurface> m_surface;
    std::vector<std::uint32_t> m_frame;
    std::uint32_t m_frameWidth = 0;
    std::uint32_t m_frameHeight = 0;
};

// Creates recording backends: "RECORDING" echoes its calls to the log, "RECORDING_FAILING"
// also fails resetDevice.
RenderBackend* CreateEchoingRecordingBackend();
RenderBackend* CreateFailingRecordingBackend();
// "RECORDING_PICTURE": presents a picture of the WINDOW component's size, pixel (x, y) being
// RecordingPicturePixel(x, y), through the window's software surface on every Present.
RenderBackend* CreatePresentingRecordingBackend();
constexpr std::uint32_t RecordingPicturePixel(std::uint32_t x, std::uint32_t y)
{
    return (x * 40u % 256u) << 16 | (y * 40u % 256u) << 8 | 0x80u;
}
