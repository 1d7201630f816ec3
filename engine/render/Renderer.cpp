/*
 * Drives a rendering backend through a per-frame cycle and keeps a cache of device state so that
 * only changed render flags, blend modes, stencil modes, texture bindings, stage operations and
 * transforms reach the backend. Each frame empties the seven render buckets, lets the engine draw,
 * then replays the queued entries bucket by bucket. Each queued entry restores the lights,
 * transforms and, when it has no material, the flags and stage state captured at submission.
 * Device creation, reset and shutdown also recreate or invalidate the resource manager's textures
 * and primitives. Lights fill a fixed set of slots: environment lights come first and object
 * lights above them.
 */
#include "render/Renderer.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "platform/Window.h"
#include "render/FrameSaver.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/RenderBucket.h"
#include "render/RendererRegistry.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"

#include <cassert>
#include <cstring>

using Vek::Log;

namespace {

// Profiling level of the scopes around emptying and drawing the buckets in RenderFrame.
constexpr int kBucketProfileLevel = PROFILE_MEDIUM;

// The order in which differing render flags are sent; FOG follows on its own.
constexpr std::uint32_t kFlagSendOrder[] = {
    RenderFlags::LIGHTING,   RenderFlags::Z_READ,  RenderFlags::Z_WRITE,      RenderFlags::SPECULAR,
    RenderFlags::ALPHABLEND, RenderFlags::STENCIL, RenderFlags::REVERSE_CULL,
};

// The order in which changed texture property bits are sent to the backend by
// SetTextureProperties.
constexpr std::uint32_t kTexturePropertyOrder[] = {
    TextureProperties::CLAMPUV,
    TextureProperties::FILTERS,
    TextureProperties::TEXTURE_TRANSFORM,
    TextureProperties::SPHEREMAP,
};

// A texture-coordinate-index cache value that no real index equals.
constexpr int kUnknownTexCoordIndex = -1;

// Clamps a colour channel to [0, 1]; for example -0.5 gives 0, 0.3 stays 0.3 and 2 gives 1.
float Clamp01(float value)
{
    if (!(value > 0.0f)) return 0.0f;  // also NaN
    return value < 1.0f ? value : 1.0f;
}

// True for the seven sorted buckets 0..6; RENDERBUCKET_IMMEDIATE (-1) is not one, since it draws
// at once.
bool IsQueuedBucket(int bucket) { return bucket >= 0 && bucket < RENDERBUCKET_COUNT; }

// Free functions that fit the resource manager's hook signatures and forward to the renderer they
// are given.
void CreateTextureOnDevice(Renderer* renderer, Texture* texture) { renderer->CreateTexture(texture); }

void CreatePrimitiveOnDevice(Renderer* renderer, PrimitiveInfo* info) { renderer->CreateRendererPrimitiveInfo(info); }

void ApplyStatesOnDevice(Renderer* renderer, Texture* texture) { renderer->ApplyTextureStates(texture); }

} // namespace

// --- Creation -------------------------------------------------------------------------------

Renderer* Renderer::CreateRenderer(const char* name)
{
    // A null name is passed to the backend registry as an empty name; an unregistered name yields
    // a null renderer without logging.
    const char* backendName = name != nullptr ? name : "";
    RenderBackend* backend = nullptr;
    if (CreateRegisteredBackend(backendName, &backend) != ERROR_NONE) return nullptr;
    auto* window = static_cast<Window*>(EngineServices::GetComponent(WINDOW));
    auto* renderer = new Renderer(window, backend);
    Log::Message(Vek::LOG_MEDIUM, "Initializing %s...\n", renderer->ClassName());
    // On failure the renderer is deleted before Open set m_open, so its destructor does no
    // shutdown.
    if (renderer->Open() != ERROR_NONE) {
        delete renderer;
        SeriousError();
        return nullptr;
    }
    Log::Message(Vek::LOG_MEDIUM, "%s initialized.\n", renderer->ClassName());
    return renderer;
}

// Records a backend factory under a name so that CreateRenderer can find it later.
void Renderer::RegisterBackend(const char* name, RenderBackendFactory factory) { RegisterRenderBackend(name, factory); }

void Renderer::SetDisplayDefaults(int fullscreen, unsigned width, unsigned height, unsigned colorBits,
                                  unsigned depthBits, unsigned stencilBits)
{
    // Stored defaults are read by the constructor and again by every ResetDevice, so a change
    // takes effect at the next device reset.
    DisplayDefaults::Set(fullscreen, width, height, colorBits, depthBits, stencilBits);
}

// Works through whichever renderer is registered as the RENDERER component and returns 0 when none
// is.
std::uint32_t Renderer::ConvertColor(const VECTOR4& color)
{
    auto* renderer = static_cast<Renderer*>(EngineServices::GetComponent(RENDERER));
    if (renderer == nullptr) return 0;
    return renderer->ColorToVertexColor(color.x, color.y, color.z, color.w);
}

Renderer::Renderer(Window* window, RenderBackend* backend)
    : m_window(window), m_backend(backend), m_buckets(new RenderBucket[RENDERBUCKET_COUNT])
{
    assert(backend != nullptr);
    m_backend->Attach(this);
    // The transforms start as identity; initRenderStates later re-sends these cached values to the
    // device.
    for (MATRIX44& transform : m_transforms) transform = MATRIX44_IDENTITY;
    m_viewProjection = MATRIX44_IDENTITY;
    m_viewport = MATRIX44_IDENTITY;
    m_screen = MATRIX44_IDENTITY;
    // Both stages start with FILTERS cached, matching the properties initRenderStates sends.
    m_stages[0].properties = m_stages[1].properties = TextureProperties::FILTERS;
    m_display = DisplayDefaults::Get();
    // Buckets not set here, such as shadow and interface, keep BUCKET_APPEND and draw in
    // submission order.
    m_buckets[RENDERBUCKET_OPAQUE].order = BUCKET_ASCENDING;
    m_buckets[RENDERBUCKET_TERRAIN].order = BUCKET_ASCENDING;
    m_buckets[RENDERBUCKET_BACKGROUND].order = BUCKET_DESCENDING;
    m_buckets[RENDERBUCKET_TRANSPARENT].order = BUCKET_DESCENDING;
    m_buckets[RENDERBUCKET_OVERLAY].order = BUCKET_DESCENDING;

    // A reusable two-vertex line list for Draw3DLine, which rewrites both vertices before each
    // draw.
    CreateVertexArray(m_lineVertices, "VERTEX3DC", VertexFlags::POSITION);
    m_lineVertices->Allocate(2);
    m_linePrimitive = CreateOwnedPrimitiveInfo();
    m_linePrimitive->vertexArray = m_lineVertices.get();
    m_linePrimitive->indices = m_lineIndices;
    m_linePrimitive->indexCount = 2;
    m_linePrimitive->primitiveCount = 1;
    m_linePrimitive->primitiveType = PRIMITIVE_LINELIST;

    // The current hooks are read, three are replaced, and the whole set is written back so the
    // other hooks stay as they were.
    ResourceManager::DeviceHooks hooks = ResourceManager::GetDeviceHooks();
    hooks.createTexture = CreateTextureOnDevice;
    hooks.createPrimitiveInfo = CreatePrimitiveOnDevice;
    hooks.applyTextureStates = ApplyStatesOnDevice;
    ResourceManager::SetDeviceHooks(hooks);
    ResourceManager::SetActiveRenderer(this);

    // Exposes the overlay switches as bool properties under these names.
    addProperty("fps", &m_showFps, PROPERTY_BOOL, sizeof(m_showFps));
    addProperty("fps_highlow", &m_showFpsHighLow, PROPERTY_BOOL, sizeof(m_showFpsHighLow));
    addProperty("render_stats", &m_showRenderStats, PROPERTY_BOOL, sizeof(m_showRenderStats));
}

Renderer::~Renderer()
{
    // Clears the resource manager's pointer only when it still names this renderer, leaving
    // another renderer's registration alone.
    if (ResourceManager::ActiveRenderer() == this) ResourceManager::SetActiveRenderer(nullptr);
    if (m_open != 0) shutdown();
    emptyBuckets();
}

const char* Renderer::ClassName() const { return m_backend->ClassName(); }

// --- Device cycle ---------------------------------------------------------------------------

ERROR_CODE Renderer::Open()
{
    // Opening twice does nothing. A window is required because initRenderStates reads its size for
    // the viewport.
    if (m_open != 0) return ERROR_NONE;
    if (m_window == nullptr) return BaseError(ERROR_FAILED, "renderer requires a window");
    const ERROR_CODE result = ResetDevice();
    if (result != ERROR_NONE) return result;
    m_open = 1;
    return ERROR_NONE;
}

// The old device is released before the display settings are re-read, so a ToggleFullscreen
// request is applied here.
ERROR_CODE Renderer::ResetDevice()
{
    Log::Message(Vek::LOG_MEDIUM, "%s resetting device...\n", ClassName());
    m_backend->releaseDevice();
    m_display = DisplayDefaults::Get();
    const ERROR_CODE result = m_backend->resetDevice();
    // On failure nothing is recreated and the caller receives the backend's error.
    if (result != ERROR_NONE) return result;
    // Formats and buffers come first, then resources, then states; all of these need the newly
    // reset device.
    m_backend->registerVertexFormats();
    m_backend->createDynamicBuffers();
    ResourceManager::CreateRendererTextures(this);
    ResourceManager::CreatePrimitiveInfos(this);
    initRenderStates();
    return ERROR_NONE;
}

void Renderer::shutdown()
{
    Log::Message(Vek::LOG_MEDIUM, "Shutting down %s...\n", ClassName());
    // Restores the cursor state before the device closes; the resources are only marked invalid so
    // that the next ResetDevice can recreate them.
    if (m_window != nullptr) m_window->ApplyCursorState(1);
    m_backend->closeDevice();
    ResourceManager::InvalidateRendererTextures();
    ResourceManager::InvalidatePrimitiveInfos();
    Log::Message(Vek::LOG_MEDIUM, "%s shutdown.\n", ClassName());
    m_open = 0;
}

void Renderer::ClearBuffers(int color, int depth, int stencil) { m_backend->ClearBuffers(color, depth, stencil); }

ERROR_CODE Renderer::CreateTexture(Texture* texture) { return m_backend->CreateTexture(texture); }

ERROR_CODE Renderer::CreateRendererPrimitiveInfo(PrimitiveInfo* info)
{
    return m_backend->CreateRendererPrimitiveInfo(info);
}

void Renderer::initRenderStates()
{
    using namespace RenderFlags;
    // The cache is seeded with the complement of the wanted flags, so every flag differs and gets
    // sent: 0xF0 against 0x0F gives changed 0xFF. FOG is masked off first when fog is disabled,
    // and then it is not sent.
    m_renderFlags = SPECULAR | ALPHABLEND | STENCIL | REVERSE_CULL;
    SetRenderFlags(LIGHTING | Z_READ | Z_WRITE | FOG);
    // Seeded with ZERO so that the ONE, ONE request differs from the cache and is sent.
    m_sourceBlend = m_destinationBlend = BlendModes::ZERO;
    SetBlendModes(BlendModes::ONE, BlendModes::ONE);
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        // A null texture returns early when the stage already holds null; otherwise it binds null
        // and may disable the colour op, which the next line overrides.
        SetTexture(nullptr, stage);
        SetColorOp(stage, TextureOps::MOD, 0);
        SetAlphaOp(stage, TextureOps::SELECT, 0);
        SetTextureProperties(stage, TextureProperties::FILTERS, 0);
        // Seeded with 1 so that index 0 is sent. This works only because the MOD colour op set
        // above is not DISABLE.
        m_stages[stage].texCoordIndex = 1;
        SetTexCoordIndex(stage, 0);
    }
    // The viewport is set before the transforms are re-sent. Its changed flag forces the view step
    // to recompute the view-projection and screen products even though the matrices are unchanged.
    SetViewport(static_cast<int>(m_window->Width()), static_cast<int>(m_window->Height()));
    for (int type = 0; type < TRANSFORM_COUNT; ++type) {
        const MATRIX44 matrix = m_transforms[type];
        SetTransform(static_cast<TRANSFORM_TYPE>(type), matrix);
    }
    m_backend->applyFog();
    m_backend->applyClearColor();
    m_backend->initRenderStates();
}

// --- Component ------------------------------------------------------------------------------

void Renderer::Update(float seconds) { RenderFrame(seconds); }

// A console that appears gets the current window size, the window going away removes this
// renderer, and the camera going away resets the view and projection to identity.
void Renderer::ComponentNotification(EngineComponent* component, int added)
{
    const EngineComponentType type = component->ComponentType();
    if (type == CONSOLE && added != 0 && m_window != nullptr) {
        component->WindowResized(static_cast<int>(m_window->Width()), static_cast<int>(m_window->Height()));
    } else if (type == WINDOW && added == 0) {
        Log::Message(Vek::LOG_MEDIUM, "(renderer must be shut down)\n");
        // Destroys this renderer: nothing may touch it afterwards.
        if (EngineServices* engine = EngineServices::Instance()) engine->RemoveComponent(RENDERER);
    } else if (type == CAMERA && added == 0) {
        Log::Message(Vek::LOG_MEDIUM, "(renderer resetting view)\n");
        ResetView();
    }
}

void Renderer::Activate(int active)
{
    // Deactivation only restores the display mode. Reactivation resets the device only when it is
    // open and fullscreen.
    if (active == 0) {
        m_backend->restoreDisplayMode();
        return;
    }
    if (m_open != 0 && m_display.fullscreen != 0) ResetDevice();
}

void Renderer::WindowResized(int width, int height) { SetViewport(width, height); }

// Commands with no value or one value are tried here. Any other command, or a name not matched,
// goes to the base component.
ERROR_CODE Renderer::executeCommandTree(CommandTree* command)
{
    bool handled = false;
    ERROR_CODE result = ERROR_NONE;
    if (command->ValueCount() == 0) result = commandWithoutValues(command, handled);
    else if (command->ValueCount() == 1) result = commandWithOneValue(command, handled);
    if (handled) return result;
    return EngineComponent::executeCommandTree(command);
}

ERROR_CODE Renderer::commandWithoutValues(CommandTree* command, bool& handled)
{
    handled = true;
    if (std::strcmp(command->Name(), "ToggleFullscreen") == 0) {
        // Flips the fullscreen setting in the stored defaults and keeps the default bit depths.
        // m_display is not changed; the new setting is read by the next ResetDevice.
        const DisplaySettings& defaults = DisplayDefaults::Get();
        DisplayDefaults::Set(m_display.fullscreen == 0 ? 1 : 0, 0, 0, defaults.colorBits, defaults.depthBits,
                             defaults.stencilBits);
        return ERROR_NONE;
    }
    if (std::strcmp(command->Name(), "Reset") == 0) return ResetDevice();
    handled = false;
    return ERROR_NONE;
}

ERROR_CODE Renderer::commandWithOneValue(CommandTree* command, bool& handled)
{
    const VALUE* value = command->Value(0);
    handled = true;
    if (std::strcmp(command->Name(), "SetClearColor") == 0) {
        // Each command checks the kind of its single value and reports an invalid argument with
        // the command's name when the kind differs.
        if (value->kind != VALUE_VECTOR) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", command->Name());
        SetClearColor(value->vector);
        return ERROR_NONE;
    }
    if (std::strcmp(command->Name(), "ClearScreen") == 0) {
        if (value->kind != VALUE_IDENTIFIER) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", command->Name());
        // The identifier is read as a boolean by IsTrue; clearing is then on (1) or off (0).
        SetClearScreen(IsTrue(value->text) ? 1 : 0);
        return ERROR_NONE;
    }
    if (std::strcmp(command->Name(), "SaveFrame") == 0) {
        if (value->kind != VALUE_STRING) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", command->Name());
        return SaveFrame(m_window, value->text);
    }
    handled = false;
    return ERROR_NONE;
}

// --- The frame ------------------------------------------------------------------------------

int Renderer::RenderFrame(float seconds)
{
    // An engine that exists but is not active skips the frame and returns 0 without presenting.
    // With no engine the frame still renders but draws nothing beyond what is already queued.
    EngineServices* engine = EngineServices::Instance();
    if (engine != nullptr && engine->State() != ENGINE_ACTIVE) return 0;
    // When BeginScene returns 0 the scene is skipped, but Present is still called and its result
    // returned.
    if (m_backend->BeginScene() != 0) {
        updateOverlay(seconds);
        // Both stages are unbound before clearing, so no texture from the previous frame stays
        // bound.
        SetTexture(nullptr, 0);
        SetTexture(nullptr, 1);
        ClearBuffers(m_clearColor, m_clearDepth, m_clearStencil);
        {
            ProfileScope scope(kBucketProfileLevel, "OpenRenderer");
            // Buckets are emptied before the engine submits, so the entries drawn below are
            // exactly this frame's submissions.
            emptyBuckets();
        }
        if (engine != nullptr) engine->Draw(this);
        {
            ProfileScope scope(kBucketProfileLevel, "CloseRenderer");
            drawBuckets();
        }
        m_backend->EndScene();
    }
    return m_backend->Present();
}

void Renderer::emptyBuckets()
{
    for (int bucket = 0; bucket < RENDERBUCKET_COUNT; ++bucket) m_buckets[bucket].Clear();
}

int Renderer::BucketSize(int bucket) const
{
    // IMMEDIATE and out-of-range numbers report 0, since nothing is stored for them.
    if (!IsQueuedBucket(bucket)) return 0;
    return static_cast<int>(m_buckets[bucket].Size());
}

void Renderer::drawBuckets()
{
    // Buckets draw in enum order: background, opaque, terrain, transparent, shadow, interface,
    // overlay.
    for (int bucket = 0; bucket < RENDERBUCKET_COUNT; ++bucket) {
        m_buckets[bucket].ForEachInDrawOrder([this](const BucketEntry& entry) { drawEntry(entry); });
    }
}

void Renderer::drawEntry(const BucketEntry& entry)
{
    // Lights are placed under the entry's view, and placing them may reset the world
    // transform (OpenGL loads the identity): the entry's own world transform comes last.
    SetTransform(TRANSFORM_VIEW, entry.view);
    restoreState(entry);
    SetTransform(TRANSFORM_WORLD, entry.world);
    // Restores the layer animation value the material had when the entry was queued, before the
    // material is applied.
    if (entry.material != nullptr) entry.material->SetAnimationValue(entry.animationValue);
    drawNow(entry.info, entry.material);
}

void Renderer::captureState(BucketEntry& entry) const
{
    // Only the object lights above the environment lights are captured. For example, with 3 lights
    // used and 1 environment light, slots 1 and 2 are copied and the count is 2.
    entry.objectLightCount = m_usedLightCount - m_environmentLightCount;
    for (int i = 0; i < entry.objectLightCount; ++i) entry.objectLights[i] = m_lights[m_environmentLightCount + i];
    // These flag, blend, stencil and stage values are re-applied only for entries without a
    // material; see restoreState.
    entry.renderFlags = m_renderFlags;
    entry.sourceBlend = m_sourceBlend;
    entry.destinationBlend = m_destinationBlend;
    entry.stencilMode = m_stencilMode;
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        entry.stageTextures[stage] = m_stages[stage].texture;
        entry.stageColorOps[stage] = m_stages[stage].colorOp;
    }
}

void Renderer::restoreState(const BucketEntry& entry)
{
    // Object lights are rebuilt only when the count or any light differs, so consecutive entries
    // with the same lights send no light calls.
    bool sameLights = entry.objectLightCount == m_usedLightCount - m_environmentLightCount;
    for (int i = 0; sameLights && i < entry.objectLightCount; ++i)
        sameLights = entry.objectLights[i] == m_lights[m_environmentLightCount + i];
    if (!sameLights) {
        ClearObjectLights();
        for (int i = 0; i < entry.objectLightCount; ++i) AddLight(entry.objectLights[i]);
    }
    // Entries with a material stop here because ApplyMaterial in drawNow sets their flags, blend
    // modes and textures.
    if (entry.material != nullptr) return;
    // Flags are restored before the stencil mode because SetStencilMode sends nothing while the
    // STENCIL flag is off.
    SetRenderFlags(entry.renderFlags);
    SetBlendModes(entry.sourceBlend, entry.destinationBlend);
    SetStencilMode(entry.stencilMode);
    // Otherwise the textures and colour operations the last material left would colour it.
    for (int stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        SetTexture(entry.stageTextures[stage], stage);
        SetColorOp(stage, entry.stageColorOps[stage], 1);
    }
}

// --- Drawing --------------------------------------------------------------------------------

void Renderer::Submit(int bucket, PrimitiveInfo* info, Material* material, float sortKey)
{
    // A null primitive, vertex array or index pointer, or a bucket number outside -1..6, is
    // refused and counted as a draw call.
    if (info == nullptr || info->vertexArray == nullptr || info->indices == nullptr ||
        (bucket != RENDERBUCKET_IMMEDIATE && !IsQueuedBucket(bucket))) {
        ++m_statistics[STAT_DRAW_CALLS];  // refused: a failed draw
        return;
    }
    // Empty geometry is dropped silently and counted nowhere.
    if (info->vertexArray->Count() == 0 || info->indexCount == 0) return;
    // Immediate draws use the state current now, with no capture.
    if (bucket == RENDERBUCKET_IMMEDIATE) {
        drawNow(info, material);
        return;
    }
    queue(bucket, info, material, sortKey);
}

void Renderer::queue(int bucket, PrimitiveInfo* info, Material* material, float sortKey)
{
    // An opaque submission whose material alpha-blends is moved to the transparent bucket, which
    // sorts by descending key.
    if (bucket == RENDERBUCKET_OPAQUE && material != nullptr &&
        (material->renderFlags & RenderFlags::ALPHABLEND) != 0)
        bucket = RENDERBUCKET_TRANSPARENT;
    // Add hands back a recycled entry, so every field is written below or in captureState.
    BucketEntry& entry = m_buckets[bucket].Add(sortKey);
    entry.info = info;
    entry.material = material;
    // World and view are captured at submission; the projection is not, so replay uses whatever
    // projection is current at draw time.
    entry.world = m_transforms[TRANSFORM_WORLD];
    entry.view = m_transforms[TRANSFORM_VIEW];
    entry.animationValue = material != nullptr ? material->LayerAnimationValue() : 0.0f;
    captureState(entry);
}

void Renderer::drawNow(PrimitiveInfo* info, Material* material)
{
    // Without a material the primitive draws with whatever state is current.
    if (material != nullptr) ApplyMaterial(material);
    DrawPrimitive(info, 0);
    if (material == nullptr || material->PassCount() == 0) return;
    EngineServices* engine = EngineServices::Instance();
    // With automatic feature scaling on and no hardware vertex processing, the extra passes are
    // skipped and only the base pass is drawn.
    if (engine != nullptr && engine->GetAutoFeatureScaling() != 0 && m_hardwareVertexProcessing == 0) return;
    for (int pass = 0; pass < material->PassCount(); ++pass) {
        // Each extra pass applies its own material and draws as pass 1, which leaves the
        // texture-coordinate indices set by pass 0.
        ApplyMaterial(material->Pass(pass));
        DrawPrimitive(info, 1);
    }
}

int Renderer::DrawPrimitive(const PrimitiveInfo* info, int pass)
{
    // Every call counts as a draw call, including calls for primitives IsDrawable rejects.
    ++m_statistics[STAT_DRAW_CALLS];
    if (IsDrawable(info) == 0) return 0;
    if (pass == 0) {
        SetTexCoordIndex(0, 0);
        // Stage 1 uses coordinate set 1 only when the vertex format has a second set; otherwise it
        // shares set 0.
        SetTexCoordIndex(1, (info->vertexArray->GetFormatFlags() & VertexFlags::TEXCOORD2) != 0 ? 1 : 0);
    }
    // Primitives with device data draw from static buffers, always as pass 0. Others stream
    // through the dynamic path with the given pass.
    const int drawn = GetDeviceData(info) != nullptr ? m_backend->drawStaticPrimitives(info, 0)
                                                     : m_backend->drawDynamicPrimitives(info, pass);
    // Primitives are counted only when the backend reports a draw.
    if (drawn != 0) m_statistics[STAT_PRIMITIVES] += info->primitiveCount;
    return drawn;
}

void Renderer::ApplyMaterial(Material* material)
{
    // No cache is checked here: every call sends the hardware material and counts as a material
    // change.
    m_currentMaterial = material;
    SetRenderFlags(material->renderFlags);
    // Blend modes are sent only when ALPHABLEND is set after SetRenderFlags; otherwise the cached
    // blend modes remain as they were.
    if ((m_renderFlags & RenderFlags::ALPHABLEND) != 0)
        SetBlendModes(material->sourceBlend, material->destinationBlend);
    m_backend->setHardwareMaterial();
    ++m_statistics[STAT_MATERIAL_CHANGES];
    SetTexture(material->layers[0].texture, 0);
    SetTexture(material->layers[1].texture, 1);
}

void Renderer::SetTexture(Texture* texture, int stage)
{
    assert(stage >= 0 && stage < TEXTURE_STAGE_COUNT);
    // The texture transform is sent before the cache check, so it is re-sent even when the same
    // texture stays bound.
    if (texture != nullptr && texture->HasTextureTransform()) SetTextureTransform(stage, texture->GetTextureMatrix());
    StageCache& cache = m_stages[stage];
    if (texture == cache.texture) return;
    cache.texture = texture;
    m_backend->bindTexture(stage);
    ++m_statistics[STAT_TEXTURE_CHANGES];
    // Backends with per-texture states set the stage states themselves, so the cached stage
    // operations are left alone.
    if (m_backend->HasPerTextureStates() != 0) return;
    // A bound texture brings its own properties and operations through the cache; unbinding
    // disables the stage's colour op.
    if (texture != nullptr)
        SetStageStates(stage, texture->propertyFlags, static_cast<TEXTURE_OP>(texture->colorOperation),
                       static_cast<TEXTURE_OP>(texture->alphaOperation), 1);
    else
        SetColorOp(stage, TextureOps::DISABLE, 1);
}

// --- State cache ----------------------------------------------------------------------------

void Renderer::SetRenderFlags(std::uint32_t flags)
{
    // While fog is disabled the FOG bit is never set, whatever the caller asks for.
    if (m_fogEnabled == 0) flags &= ~RenderFlags::FOG;
    if (flags == m_renderFlags) return;
    // Only differing bits are sent. For example, cached 0x07 and requested 0x25 give changed 0x22,
    // so Z_READ (off) and then ALPHABLEND (on) are sent.
    const std::uint32_t changed = flags ^ m_renderFlags;
    for (std::uint32_t flag : kFlagSendOrder) {
        if ((changed & flag) != 0) m_backend->setRenderFlag(flag, (flags & flag) != 0 ? 1 : 0);
    }
    if ((changed & RenderFlags::FOG) != 0) m_backend->setRenderFlag(RenderFlags::FOG, (flags & RenderFlags::FOG) != 0);
    m_renderFlags = flags;
}

// Changes only the cached bit with no backend call, so the next SetRenderFlags compares against
// the forced value.
void Renderer::ForceCachedRenderFlag(std::uint32_t flag, int on)
{
    if (on != 0) m_renderFlags |= flag;
    else m_renderFlags &= ~flag;
}

void Renderer::SetBlendModes(BLEND_MODE source, BLEND_MODE destination)
{
    // The pair is compared as a whole; a change to either mode re-sends both.
    if (source == m_sourceBlend && destination == m_destinationBlend) return;
    m_backend->setBlendModes(source, destination);
    m_sourceBlend = source;
    m_destinationBlend = destination;
}

void Renderer::SetStencilMode(STENCIL_MODE mode)
{
    // While STENCIL is off the request is dropped and the cache is not updated, so the same mode
    // is sent once stencil is on and the call is repeated.
    if ((m_renderFlags & RenderFlags::STENCIL) == 0 || mode == m_stencilMode) return;
    m_backend->setStencilMode(mode);
    m_stencilMode = mode;
}

void Renderer::SetColorOp(int stage, TEXTURE_OP op, int useCache)
{
    StageCache& cache = m_stages[stage];
    // A useCache of 0 always sends. The cache is updated either way.
    if (useCache == 0 || op != cache.colorOp) m_backend->setColorOp(stage, op);
    cache.colorOp = op;
}

void Renderer::SetAlphaOp(int stage, TEXTURE_OP op, int useCache)
{
    StageCache& cache = m_stages[stage];
    if (useCache == 0 || op != cache.alphaOp) m_backend->setAlphaOp(stage, op);
    cache.alphaOp = op;
}

void Renderer::SetTextureProperties(int stage, std::uint32_t properties, int useCache)
{
    StageCache& cache = m_stages[stage];
    // Without the cache, the cached value becomes the complement, so all four property bits differ
    // and each is sent.
    if (useCache == 0) cache.properties = ~properties;
    const std::uint32_t changed = properties ^ cache.properties;
    for (std::uint32_t property : kTexturePropertyOrder) {
        if ((changed & property) == 0) continue;
        m_backend->setTextureProperty(stage, property, (properties & property) != 0 ? 1 : 0);
        // A sphere-map change marks the coordinate index unknown so the next SetTexCoordIndex
        // sends its index whatever it is.
        if (property == TextureProperties::SPHEREMAP) cache.texCoordIndex = kUnknownTexCoordIndex;
    }
    cache.properties = properties;
}

void Renderer::SetTexCoordIndex(int stage, int index)
{
    StageCache& cache = m_stages[stage];
    // Nothing is sent for a stage whose colour op is DISABLE. The cache keeps its old index, so
    // the call must be repeated after the stage is enabled.
    if (index == cache.texCoordIndex || cache.colorOp == TextureOps::DISABLE) return;
    m_backend->setTexCoordIndex(stage, index);
    cache.texCoordIndex = index;
}

void Renderer::SetStageStates(int stage, std::uint32_t properties, TEXTURE_OP colorOp, TEXTURE_OP alphaOp,
                              int useCache)
{
    SetColorOp(stage, colorOp, useCache);
    // With the cache in use, a disabled stage skips its alpha op and properties. Without the
    // cache, all three are sent.
    if (useCache != 0 && m_stages[stage].colorOp == TextureOps::DISABLE) return;
    SetAlphaOp(stage, alphaOp, useCache);
    SetTextureProperties(stage, properties, useCache);
}

void Renderer::ApplyTextureStates(Texture* texture) { m_backend->applyTextureStates(texture); }

void Renderer::SetClearColor(const VECTOR4& color)
{
    m_clearColorValue = color;
    // Setting a colour also turns on colour clearing for the next frames.
    m_clearColor = 1;
    m_backend->applyClearColor();
}

void Renderer::SetAmbientLight(const VECTOR4& color)
{
    m_ambientLight = color;
    m_backend->applyAmbientLight();
}

void Renderer::SetFog(const VECTOR4& color, float start, float end)
{
    // Only the RGB channels, start and end are compared, and the stored alpha is always 0, so a
    // call that changes only the alpha does nothing.
    if (color.x == m_fogColor.x && color.y == m_fogColor.y && color.z == m_fogColor.z && start == m_fogStart &&
        end == m_fogEnd)
        return;
    m_fogColor = VECTOR4(color.x, color.y, color.z, 0.0f);
    m_fogStart = start;
    m_fogEnd = end;
    m_backend->applyFog();
}

// --- Transforms -----------------------------------------------------------------------------

void Renderer::SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix)
{
    assert(type >= 0 && type < TRANSFORM_COUNT);
    // The backend always receives the matrix; the cache comparison below only decides whether the
    // derived products are rebuilt.
    m_backend->SetTransform(type, matrix);
    const bool unchanged = std::memcmp(&m_transforms[type], &matrix, sizeof(MATRIX44)) == 0;
    m_transforms[type] = matrix;
    // Entries of one view re-send it for every draw: the products stay valid.
    if (type == TRANSFORM_WORLD || (unchanged && !m_viewportChanged)) return;
    // A view or projection change rebuilds view-projection and screen, and a pending viewport
    // change forces the same rebuild.
    m_viewProjection = m_transforms[TRANSFORM_VIEW] * m_transforms[TRANSFORM_PROJECTION];
    updateScreenMatrix();
}

void Renderer::GetTransform(TRANSFORM_TYPE type, MATRIX44& matrix) const
{
    assert(type >= 0 && type < TRANSFORM_COUNT);
    matrix = m_transforms[type];
}

void Renderer::SetTextureTransform(int stage, const MATRIX44& matrix) { m_backend->SetTextureTransform(stage, matrix); }

void Renderer::updateScreenMatrix()
{
    // Maps a point from object space after the world transform to pixels: view, then projection,
    // then viewport, for row vectors.
    m_screen = m_viewProjection * m_viewport;
    m_viewportChanged = false;
}

void Renderer::SetViewport(int width, int height)
{
    Log::Message(Vek::LOG_MEDIUM, "%s setting viewport to: %d by %d\n", ClassName(), width, height);
    m_backend->setHardwareViewport(width, height);
    // Maps clip x and y in [-1, 1] to pixels with y flipped. For 800 by 600, x = -1 maps to 0, x =
    // 1 to 800, y = 1 to 0 and y = -1 to 600.
    m_viewport = MATRIX44_IDENTITY;
    m_viewport.m[0][0] = static_cast<float>(width) / 2.0f;
    m_viewport.m[1][1] = -static_cast<float>(height) / 2.0f;
    m_viewport.m[3][0] = static_cast<float>(width) / 2.0f;
    m_viewport.m[3][1] = static_cast<float>(height) / 2.0f;
    // The screen matrix is not rebuilt here; the flag makes the next view or projection
    // SetTransform rebuild it.
    m_viewportChanged = true;
}

void Renderer::ResetView()
{
    SetTransform(TRANSFORM_VIEW, MATRIX44_IDENTITY);
    SetTransform(TRANSFORM_PROJECTION, MATRIX44_IDENTITY);
}

void Renderer::GetScreenCoordinates(const VECTOR3& point, VECTOR4& out) const
{
    // Multiplies the point as a row vector by the screen matrix, then divides by w, so the
    // returned w is always 1.
    const float in[4] = {point.x, point.y, point.z, 1.0f};
    float result[4];
    for (int column = 0; column < 4; ++column) {
        result[column] = 0.0f;
        for (int row = 0; row < 4; ++row) result[column] += in[row] * m_screen.m[row][column];
    }
    const float w = result[3];
    out = VECTOR4(result[0] / w, result[1] / w, result[2] / w, result[3] / w);
}

std::uint32_t Renderer::ColorToVertexColor(float r, float g, float b, float a) const
{
    // Each channel is clamped to [0, 1] before the backend packs it, with NaN treated as 0.
    return m_backend->ColorToVertexColor(Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a));
}

void Renderer::Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& color, int resetWorld)
{
    if (resetWorld != 0) SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    const std::uint32_t packed = ColorToVertexColor(color.x, color.y, color.z, color.w);
    m_lineVertices->SetPosition(0, from);
    m_lineVertices->SetPosition(1, to);
    m_lineVertices->SetColor(0, packed);
    m_lineVertices->SetColor(1, packed);
    // Lines draw with depth read and write only: lighting, fog, blending, stencil and reverse
    // culling are switched off. These states stay set after the call.
    SetRenderFlags(RenderFlags::Z_READ | RenderFlags::Z_WRITE);
    SetTexture(nullptr, 0);
    DrawPrimitive(m_linePrimitive.get(), 0);
}

// --- Lights ---------------------------------------------------------------------------------

void Renderer::storeLight(const LightRecord& light)
{
    // Callers check the slot count first; this only appends.
    m_lights[m_usedLightCount] = light;
    ++m_usedLightCount;
}

ERROR_CODE Renderer::AddEnvironmentLight(const LightRecord& light)
{
    if (m_usedLightCount >= LIGHT_SLOT_COUNT) return BaseError(ERROR_FAILED, "too many lights");
    // Environment lights must precede object lights and must be directional. Otherwise the call
    // does nothing and still reports success; a full table is the only error.
    if (m_usedLightCount != m_environmentLightCount || light.type != LIGHT_DIRECTIONAL) return ERROR_NONE;
    m_backend->setDirectionalLight(m_usedLightCount, light.direction, light.color, light.specularFactor);
    storeLight(light);
    ++m_environmentLightCount;
    return ERROR_NONE;
}

ERROR_CODE Renderer::AddLight(const LightRecord& light)
{
    if (m_usedLightCount >= LIGHT_SLOT_COUNT) return BaseError(ERROR_FAILED, "too many lights");
    const int slot = m_usedLightCount;
    switch (light.type) {
    case LIGHT_DIRECTIONAL:
        m_backend->setDirectionalLight(slot, light.direction, light.color, light.specularFactor);
        break;
    case LIGHT_POINT:
        // A point or spot light whose range is not greater than zero, including NaN, is skipped
        // without using a slot.
        if (!(light.range > 0.0f)) return ERROR_NONE;
        m_backend->setPointLight(slot, light.position, light.color, light.range, light.specularFactor);
        break;
    case LIGHT_SPOT:
        if (!(light.range > 0.0f)) return ERROR_NONE;
        m_backend->setSpotLight(slot, light.position, light.direction, light.color, light.coneAngle, light.range,
                                light.specularFactor);
        break;
    }
    storeLight(light);
    return ERROR_NONE;
}

void Renderer::ClearObjectLights()
{
    // Disables only the slots above the environment lights, which keep their slots.
    for (int slot = m_environmentLightCount; slot < m_usedLightCount; ++slot) m_backend->disableLight(slot);
    m_usedLightCount = m_environmentLightCount;
}

void Renderer::ClearLights()
{
    for (int slot = 0; slot < m_usedLightCount; ++slot) m_backend->disableLight(slot);
    m_usedLightCount = 0;
    m_environmentLightCount = 0;
}

// --- Statistics -----------------------------------------------------------------------------

void Renderer::AddStatistic(int counter, std::uint32_t amount)
{
    // Only the visible-object and visible-light counters can be added to from outside; the
    // renderer counts all others itself.
    if (counter == STAT_VISIBLE_OBJECTS || counter == STAT_VISIBLE_LIGHTS) m_statistics[counter] += amount;
}

std::uint32_t Renderer::Statistic(int counter) const
{
    if (counter < 0 || counter >= RENDER_STATISTIC_COUNT) return 0;
    return m_statistics[counter];
}

void Renderer::CountBackendCall(int counter, std::uint32_t amount)
{
    // Lets the backend add to any counter in range; out-of-range counters are ignored.
    if (counter >= 0 && counter < RENDER_STATISTIC_COUNT) m_statistics[counter] += amount;
}

void Renderer::SetDeviceCapabilities(int stencilAvailable, int hardwareVertexProcessing,
                                     std::uint32_t maxPrimitivesPerCall)
{
    m_stencilAvailable = stencilAvailable;
    // The hardware vertex processing flag decides in drawNow whether extra material passes are
    // drawn under automatic feature scaling.
    m_hardwareVertexProcessing = hardwareVertexProcessing;
    m_maxPrimitivesPerCall = maxPrimitivesPerCall;
}
