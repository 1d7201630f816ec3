#pragma once

#include "core/Matrix44.h"
#include "render/OpenGLTextureNames.h"
#include "render/RenderBackend.h"

#include <cstdint>

class OpenGLContext;
class VertexArray;
class Window;

// The "OPENGL" renderer backend: OpenGL 1.x in immediate mode through the rendering context
// of the WINDOW component, with GLU for mipmaps and ARB multitexture (looked up at run time)
// for the second texture stage. No geometry stays on the device: every draw is sent from
// its vertex array. Textures are OpenGL texture objects that carry their own filtering and
// wrapping. The display mode is never changed; fullscreen is the window's affair.
// Without a current context (a failed reset) nothing is drawn and the frame is not begun.
class OpenGLRenderer final : public RenderBackend {
public:
    OpenGLRenderer() = default;
    ~OpenGLRenderer() override;

    // Behave as a driver without multitexture (stage 1 ignored); for tests.
    static void IgnoreMultitexture(bool ignore);

    const char* ClassName() const override { return "OpenGL renderer"; }

    ERROR_CODE resetDevice() override;
    void releaseDevice() override;
    ERROR_CODE closeDevice() override;

    void ClearBuffers(int color, int depth, int stencil) override;
    int BeginScene() override;
    int Present() override;

    ERROR_CODE CreateTexture(Texture* texture) override;
    ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo* info) override;

    void SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix) override;
    // Bytes R, G, B, A in memory; each component clamped to 0..1 first.
    std::uint32_t ColorToVertexColor(float r, float g, float b, float a) const override;

    void initRenderStates() override;
    void applyTextureStates(Texture* texture) override;
    int drawDynamicPrimitives(const PrimitiveInfo* info, int pass) override;
    int drawStaticPrimitives(const PrimitiveInfo* /*info*/, int /*pass*/) override { return 0; }
    int HasPerTextureStates() const override { return 1; }

    void applyClearColor() override;
    void setRenderFlag(std::uint32_t flag, int on) override;
    void setStencilMode(STENCIL_MODE mode) override;
    void setBlendModes(BLEND_MODE source, BLEND_MODE destination) override;
    void setTextureProperty(int stage, std::uint32_t property, int on) override;
    void setColorOp(int /*stage*/, TEXTURE_OP /*op*/) override {}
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

    // Whether the multitexture entry points were found (and are not ignored).
    bool HasMultitexture() const { return m_activeTexture != nullptr; }
    std::size_t TextureNameCount() const { return m_names.Count(); }

private:
    using ActiveTextureFunction = void (*)(unsigned);
    using MultiTexCoord1Function = void (*)(unsigned, float);
    using MultiTexCoord2Function = void (*)(unsigned, float, float);
    using MultiTexCoord3Function = void (*)(unsigned, float, float, float);
    using MultiTexCoord4Function = void (*)(unsigned, float, float, float, float);

    Window* window() const;
    OpenGLContext* context() const;
    bool ready() const { return m_current; }
    void reportPresentFailure();
    ERROR_CODE enterFullscreen();
    ERROR_CODE createContext();
    void lookUpMultitexture();
    void reportStencil();
    void fallBackToWindowed();
    bool stageAvailable(int stage) const { return stage == 0 || HasMultitexture(); }
    void selectUnit(int stage);
    void restoreStageBinding(int stage);
    void applyStates(Texture* texture, RendererTextureOGL& entry);
    RendererTextureOGL* entryFor(Texture* texture);
    RendererTextureOGL* boundEntryFor(Texture* texture);
    void useProjection(bool threeD);
    void applyStageZeroMode(std::uint32_t formatFlags);
    void loadModelView();
    void sendVertex(VertexArray& vertices, std::uint32_t index, std::uint32_t flags);
    void loadLight(int slot, const float position[4], const VECTOR4& color, float specularFactor);

    OpenGLTextureNames m_names;
    bool m_current = false;
    bool m_reportedNoContext = false;
    bool m_reportedPresentFailure = false;
    bool m_surfaceGone = false;  // found destroyed at the start of this frame
    bool m_fullscreen = false;
    int m_projectionMode = 1;  // of the last draw: 1 for 3D, 0 for screen space
    int m_activeUnit = -1;
    int m_texCoordIndex[2] = {0, 0};
    MATRIX44 m_world{1.0f};
    MATRIX44 m_view{1.0f};
    MATRIX44 m_projection{1.0f};
    ActiveTextureFunction m_activeTexture = nullptr;
    MultiTexCoord1Function m_multiTexCoord1 = nullptr;
    MultiTexCoord2Function m_multiTexCoord2 = nullptr;
    MultiTexCoord3Function m_multiTexCoord3 = nullptr;
    MultiTexCoord4Function m_multiTexCoord4 = nullptr;
};

// The factory registered under "OPENGL".
RenderBackend* CreateOpenGLBackend();
