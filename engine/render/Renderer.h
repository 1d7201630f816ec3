#pragma once

#include <vek/ErrorCode.h>
#include "script/EngineComponent.h"
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "render/DisplayDefaults.h"
#include "render/LightRecord.h"
#include "render/PrimitiveInfo.h"
#include "render/RenderBackend.h"
#include "render/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Material;
class RenderBucket;
class Texture;
class VertexArray;
class Window;
struct BucketEntry;

// The RENDERER component: owns the graphics device (through its backend) and draws every
// frame. Everything drawn goes through Submit, which files primitive infos into seven
// buckets drawn at the end of the frame in a fixed order. Between callers and the backend
// sits a cache of device state (transforms, render flags, blending, texture stages, fog,
// lights), so the backend only ever receives real changes.
class Renderer final : public EngineComponent {
public:
    // The RENDERER component factory: the backend registered under name (case ignored),
    // opened on the WINDOW component. Null after reporting the failure.
    static Renderer* CreateRenderer(const char* name);
    // Makes name (case ignored) create backends with factory; a null factory removes it.
    static void RegisterBackend(const char* name, RenderBackendFactory factory);
    // Width and height change only when non-zero; the other four always.
    static void SetDisplayDefaults(int fullscreen, unsigned width, unsigned height, unsigned colorBits,
                                   unsigned depthBits, unsigned stencilBits);
    // The colour packed by the current RENDERER component, or 0 without one.
    static std::uint32_t ConvertColor(const VECTOR4& color);

    // Takes ownership of backend; window (may be null) is the WINDOW component.
    Renderer(Window* window, RenderBackend* backend);
    ~Renderer() override;

    // Component operations.
    const char* ClassName() const override;
    // Draws one frame.
    void Update(float seconds) override;
    EngineComponentType ComponentType() const override { return RENDERER; }
    void ComponentNotification(EngineComponent* component, int added) override;
    void Activate(int active) override;
    void WindowResized(int width, int height) override;

    // Device cycle.
    ERROR_CODE Open();
    // Releases and recreates the device and every device copy, then re-sends all state.
    ERROR_CODE ResetDevice();
    int IsOpen() const { return m_open; }
    // One frame: returns the result of Present.
    int RenderFrame(float seconds);
    void ClearBuffers(int color, int depth, int stencil);
    ERROR_CODE CreateTexture(Texture* texture);
    ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo* info);

    // Transforms and screen space.
    void SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix);
    void GetTransform(TRANSFORM_TYPE type, MATRIX44& matrix) const;
    const MATRIX44& Transform(TRANSFORM_TYPE type) const { return m_transforms[type]; }
    const MATRIX44& ViewProjection() const { return m_viewProjection; }
    const MATRIX44& ViewportMatrix() const { return m_viewport; }
    const MATRIX44& ScreenMatrix() const { return m_screen; }
    void SetTextureTransform(int stage, const MATRIX44& matrix);
    void SetViewport(int width, int height);
    // View and projection back to identity.
    void ResetView();
    // out = (p, 1) x screen matrix divided by its w: pixels from the top-left corner.
    void GetScreenCoordinates(const VECTOR3& point, VECTOR4& out) const;
    // Draws a line at once, outside the buckets.
    void Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& color, int resetWorld);
    // Each component clamped to 0..1 before packing.
    std::uint32_t ColorToVertexColor(float r, float g, float b, float a) const;

    // Drawing. bucket is a RENDERBUCKET_TYPE; material may be null.
    void Submit(int bucket, PrimitiveInfo* info, Material* material, float sortKey);
    // Non-zero when drawn; a refused or failed draw counts as a draw call without primitives.
    int DrawPrimitive(const PrimitiveInfo* info, int pass);
    void ApplyMaterial(Material* material);
    void SetTexture(Texture* texture, int stage);

    // The state cache.
    void SetRenderFlags(std::uint32_t flags);
    void SetBlendModes(BLEND_MODE source, BLEND_MODE destination);
    void SetStencilMode(STENCIL_MODE mode);
    void SetStageStates(int stage, std::uint32_t properties, TEXTURE_OP colorOp, TEXTURE_OP alphaOp, int useCache);
    void SetColorOp(int stage, TEXTURE_OP op, int useCache);
    void SetAlphaOp(int stage, TEXTURE_OP op, int useCache);
    void SetTextureProperties(int stage, std::uint32_t properties, int useCache);
    void SetTexCoordIndex(int stage, int index);
    // Re-applies a texture's own states (scripts changed one of its properties).
    void ApplyTextureStates(Texture* texture);
    // For backends whose clear forces a state: records it in the cache without sending.
    void ForceCachedRenderFlag(std::uint32_t flag, int on);

    // Clear colour, ambient light and fog.
    void SetClearColor(const VECTOR4& color);
    void SetClearScreen(int on) { m_clearColor = on; }
    void SetAmbientLight(const VECTOR4& color);
    void SetFog(const VECTOR4& color, float start, float end);
    void SetFogEnabled(int enabled) { m_fogEnabled = enabled; }
    int FogEnabled() const { return m_fogEnabled; }

    // Lights: four slots, environment lights first.
    ERROR_CODE AddLight(const LightRecord& light);
    ERROR_CODE AddEnvironmentLight(const LightRecord& light);
    void ClearLights();
    void ClearObjectLights();
    int FreeLightSlots() const { return LIGHT_SLOT_COUNT - m_environmentLightCount; }
    int UsedLightSlots() const { return m_usedLightCount; }
    int EnvironmentLightCount() const { return m_environmentLightCount; }
    const LightRecord& LightSlot(int slot) const { return m_lights[slot]; }

    // Statistics. AddStatistic adds only to the visible-object and visible-light counters.
    void AddStatistic(int counter, std::uint32_t amount);
    std::uint32_t Statistic(int counter) const;
    // Backends count the device calls they make themselves.
    void CountBackendCall(int counter, std::uint32_t amount);
    // The overlay text of the last frame, line by line, as the text renderer shows it.
    const std::vector<std::string>& OverlayLines() const { return m_overlayLines; }

    // Device capabilities that backends fill in.
    int HasStencilBuffer() const { return m_stencilAvailable; }
    int IsHardwareVertexProcessing() const { return m_hardwareVertexProcessing; }
    std::uint32_t GetMaxPrimitivesPerCall() const { return m_maxPrimitivesPerCall; }
    void SetDeviceCapabilities(int stencilAvailable, int hardwareVertexProcessing, std::uint32_t maxPrimitivesPerCall);
    void SetClearStencil(int on) { m_clearStencil = on; }

    // What backends read.
    Window* GetWindow() const { return m_window; }
    RenderBackend* Backend() const { return m_backend.get(); }
    const DisplaySettings& GetDisplaySettings() const { return m_display; }
    const VECTOR4& ClearColor() const { return m_clearColorValue; }
    const VECTOR4& AmbientLight() const { return m_ambientLight; }
    const VECTOR4& FogColor() const { return m_fogColor; }
    float FogStart() const { return m_fogStart; }
    float FogEnd() const { return m_fogEnd; }
    const Material* CurrentMaterial() const { return m_currentMaterial; }
    Texture* StageTexture(int stage) const { return m_stages[stage].texture; }
    std::uint32_t CachedRenderFlags() const { return m_renderFlags; }
    int BucketSize(int bucket) const;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    struct StageCache {
        Texture* texture = nullptr;
        std::uint32_t properties = 0;
        TEXTURE_OP colorOp = TextureOps::MOD;
        TEXTURE_OP alphaOp = TextureOps::SELECT;
        int texCoordIndex = 0;
    };
    void shutdown();
    void initRenderStates();
    void drawBuckets();
    void drawEntry(const BucketEntry& entry);
    void emptyBuckets();
    void queue(int bucket, PrimitiveInfo* info, Material* material, float sortKey);
    void drawNow(PrimitiveInfo* info, Material* material);
    void captureState(BucketEntry& entry) const;
    void restoreState(const BucketEntry& entry);
    void updateOverlay(float seconds);
    void drawOverlay() const;
    void updateScreenMatrix();
    void storeLight(const LightRecord& light);
    ERROR_CODE commandWithoutValues(CommandTree* command, bool& handled);
    ERROR_CODE commandWithOneValue(CommandTree* command, bool& handled);

    Window* m_window = nullptr;  // the WINDOW component, not owned
    std::unique_ptr<RenderBackend> m_backend;
    int m_open = 0;
    MATRIX44 m_transforms[TRANSFORM_COUNT];
    MATRIX44 m_viewProjection;
    MATRIX44 m_viewport;
    MATRIX44 m_screen;
    bool m_viewportChanged = false;  // the screen matrix waits for the next view or projection
    DisplaySettings m_display;
    int m_clearColor = 0;
    int m_clearDepth = 1;
    int m_clearStencil = 0;
    int m_stencilAvailable = 0;
    VECTOR4 m_clearColorValue{0.0f, 0.0f, 0.0f, 1.0f};
    Material* m_currentMaterial = nullptr;  // owned by the material pool
    std::uint32_t m_renderFlags = 0;
    BLEND_MODE m_sourceBlend = BlendModes::ONE;
    BLEND_MODE m_destinationBlend = BlendModes::ONE;
    STENCIL_MODE m_stencilMode = STENCIL_NONE;
    StageCache m_stages[TEXTURE_STAGE_COUNT];
    VECTOR4 m_ambientLight{1.0f, 1.0f, 1.0f, 1.0f};
    int m_fogEnabled = 0;
    VECTOR4 m_fogColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fogStart = 0.0f;
    float m_fogEnd = 0.0f;
    LightRecord m_lights[LIGHT_SLOT_COUNT];
    int m_usedLightCount = 0;
    int m_environmentLightCount = 0;
    std::uint32_t m_maxPrimitivesPerCall = 3000;
    OwnedPrimitiveInfo m_linePrimitive;
    std::unique_ptr<VertexArray> m_lineVertices;
    std::uint16_t m_lineIndices[2] = {0, 1};
    std::uint32_t m_statistics[RENDER_STATISTIC_COUNT] = {};
    int m_showFps = 0;
    int m_showFpsHighLow = 0;
    int m_showRenderStats = 0;
    int m_hardwareVertexProcessing = 0;
    std::unique_ptr<RenderBucket[]> m_buckets;
    std::vector<std::string> m_overlayLines;
};
