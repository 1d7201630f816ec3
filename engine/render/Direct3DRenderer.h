#pragma once

#include "device/DeviceResources.h"
#include "device/DeviceTypes.h"
#include "device/GraphicsAdapter.h"
#include "device/GraphicsDevice.h"
#include "render/DynamicRing.h"
#include "render/RenderBackend.h"
#include "render/RendererPID3D.h"
#include "render/RendererTextureD3D.h"
#include "render/VertexArray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Window;

// The "DIRECT3D" renderer backend, on a graphics device made by a graphics adapter (the
// engine's own software device unless told otherwise). Static geometry stays on the device
// in vertex and index buffers, drawn in several calls when its primitives exceed the
// device's maximum per call; dynamic geometry streams through one write-only ring buffer
// per vertex format and one for indices. Device creation chooses the vertex processing,
// the depth/stencil format and the fog method from the adapter's caps. Every device object
// is rebuilt at each reset.
class Direct3DRenderer final : public RenderBackend {
public:
    // Where the renderer gets its adapter and fills texture levels; tests put fakes here.
    struct DeviceServices {
        std::function<GraphicsAdapter*()> createAdapter;
        std::function<int(DeviceSurface*, const std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t)>
            loadSurface;
    };
    static DeviceServices SoftwareServices();

    // Ring sizes: a vertex array holds up to 65536 vertices (indices 0 ... 65535).
    static constexpr std::uint32_t kDynamicVertexCapacity = 65536;
    static constexpr std::uint32_t kDynamicIndexCapacity = 65535;
    // Back buffers larger than this on a side, or whose colour and depth/stencil bytes
    // exceed the budget, are refused as out of video memory.
    static constexpr std::uint32_t kLargestBackBufferSide = 16384;
    static constexpr std::uint64_t kBackBufferBudget = 256ull * 1024 * 1024;

    explicit Direct3DRenderer(DeviceServices services = SoftwareServices());
    ~Direct3DRenderer() override;
    Direct3DRenderer(const Direct3DRenderer&) = delete;
    Direct3DRenderer& operator=(const Direct3DRenderer&) = delete;

    const char* ClassName() const override { return "Direct3D renderer"; }

    ERROR_CODE resetDevice() override;
    void releaseDevice() override;
    ERROR_CODE closeDevice() override;
    void registerVertexFormats() override;
    void createDynamicBuffers() override;
    void LogAdapterInfo() override;

    void ClearBuffers(int color, int depth, int stencil) override;
    int BeginScene() override;
    void EndScene() override;
    int Present() override;

    ERROR_CODE CreateTexture(Texture* texture) override;
    ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo* info) override;

    void SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix) override;
    void SetTextureTransform(int stage, const MATRIX44& matrix) override;
    // A8R8G8B8, each component x 255 truncated toward zero (clamped to 0..1 first).
    std::uint32_t ColorToVertexColor(float r, float g, float b, float a) const override;

    void initRenderStates() override;
    int drawDynamicPrimitives(const PrimitiveInfo* info, int pass) override;
    int drawStaticPrimitives(const PrimitiveInfo* info, int pass) override;
    int HasPerTextureStates() const override { return 0; }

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
    void setDirectionalLight(int slot, const VECTOR3& direction, const VECTOR4& color, float specularFactor) override;
    void setPointLight(int slot, const VECTOR3& position, const VECTOR4& color, float range,
                       float specularFactor) override;
    void setSpotLight(int slot, const VECTOR3& position, const VECTOR3& direction, const VECTOR4& color,
                      float coneAngle, float range, float specularFactor) override;
    void disableLight(int slot) override;

    // Scales textures loaded from now on to the free texture memory (with automatic feature
    // scaling on); done after every successful device creation or reset.
    void ScaleTexturesToMemory();

    GraphicsDevice* Device() const { return m_device.get(); }
    std::size_t TextureEntryCount() const { return m_textures.size(); }
    std::size_t PrimitiveEntryCount() const { return m_primitives->Count(); }

private:
    struct DynamicVertexBuffer {
        DeviceVertexBuffer* buffer = nullptr;
        DynamicRing ring{kDynamicVertexCapacity};
    };
    // What the last pass-0 dynamic upload left for the info's later passes.
    struct DynamicUpload {
        const PrimitiveInfo* info = nullptr;
        std::uint32_t startIndex = 0;
        std::uint32_t vertexCount = 0;
    };

    Window* window() const;
    ERROR_CODE fillPresentParameters(PresentParameters& parameters);
    ERROR_CODE chooseFullscreenMode(PresentParameters& parameters) const;
    ERROR_CODE chooseVertexProcessing(std::uint32_t& behaviorFlags);
    ERROR_CODE chooseDepthStencil(PresentParameters& parameters);
    bool findDepthStencilFormat(unsigned depthBits, unsigned stencilBits, DeviceFormat backBuffer,
                                DeviceFormat& format) const;
    bool depthFormatFits(DeviceFormat backBuffer, DeviceFormat candidate) const;
    ERROR_CODE createOrResetDevice(std::uint32_t behaviorFlags, const PresentParameters& parameters);
    void chooseFogMethod();
    void leaveFullscreen();
    void forgetCaches();
    RendererTextureD3D* ownedEntry(void* handle) const;
    ERROR_CODE fillTextureLevels(DeviceTexture* texture, const Texture& source);
    ERROR_CODE createStaticBuffers(const PrimitiveInfo& info, RendererPID3D& data);
    bool useStream(DeviceVertexBuffer* buffer, std::uint32_t stride);
    void useShader(std::uint32_t layout);
    bool useIndices(DeviceIndexBuffer* buffer, std::uint32_t baseVertex);
    bool uploadDynamic(const PrimitiveInfo& info, DynamicUpload& upload);
    bool drawPieces(const PrimitiveInfo& info, const RendererPID3D& data, PrimitiveType type);
    void renderState(RenderState state, std::uint32_t value);
    void stageState(int stage, TextureStageState state, std::uint32_t value);
    void loadLight(int slot, const DeviceLight& light);
    void countRenderStates(std::uint32_t amount);
    void countTextureStates(std::uint32_t amount);

    DeviceServices m_services;
    std::unique_ptr<GraphicsAdapter> m_adapter;
    std::unique_ptr<GraphicsDevice> m_device;
    DeviceFormat m_desktopFormat = DeviceFormat::Unknown;
    bool m_fullscreen = false;  // the window was put into fullscreen by the last reset
    DeviceIndexBuffer* m_dynamicIndices = nullptr;
    DynamicRing m_indexRing{kDynamicIndexCapacity};
    std::vector<std::unique_ptr<RendererTextureD3D>> m_textures;
    std::shared_ptr<RendererPID3DList> m_primitives = std::make_shared<RendererPID3DList>();
    VertexFormatDescriptor m_formats[VERTEX_FORMAT_COUNT] = {};
    DynamicVertexBuffer m_dynamicVertices[VERTEX_FORMAT_COUNT];
    DynamicUpload m_lastUpload;
    DeviceVertexBuffer* m_streamCache = nullptr;
    std::uint32_t m_streamStride = 0;
    std::uint32_t m_shaderCache = 0;
    DeviceIndexBuffer* m_indexCache = nullptr;
    std::uint32_t m_indexBaseCache = 0;
    bool m_sphereMap[2] = {false, false};  // stage texture properties contain SPHEREMAP
};

// The factory registered under "DIRECT3D".
RenderBackend* CreateDirect3DBackend();
