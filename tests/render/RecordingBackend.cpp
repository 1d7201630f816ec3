/*
 * Implements a renderer backend without a device for tests: each override formats its name and
 * arguments through record into m_calls and, with echo on, into the engine log. Names given to
 * Fail make resetDevice, closeDevice, BeginScene, Present, CreateTexture,
 * CreateRendererPrimitiveInfo and both draw calls return failure, each still recorded first.
 * Several state calls also raise the renderer's render-state or texture-state counters, and
 * Present can hand a prepared frame to a software surface. Three factory functions build the
 * echoing, echoing with resetDevice failing, and picture-presenting variants.
 */
#include "RecordingBackend.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// Empty device data, attached to static primitive infos so they hold device data after creation.
class RecordedDeviceData : public PrimitiveDeviceData {};

const char* TransformName(TRANSFORM_TYPE type)
{
    switch (type) {
    case TRANSFORM_WORLD: return "WORLD";
    case TRANSFORM_VIEW: return "VIEW";
    case TRANSFORM_PROJECTION: return "PROJECTION";
    }
    // Any value outside the three transform kinds is recorded as "?".
    return "?";
}

} // namespace

std::vector<std::string> RecordingBackend::TakeCalls()
{
    std::vector<std::string> calls;
    // Swapping hands the record over without copying and leaves m_calls empty for the next calls.
    calls.swap(m_calls);
    return calls;
}

void RecordingBackend::record(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Text longer than 255 characters is cut off, so very long calls are recorded truncated.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_calls.emplace_back(text);
    if (m_echo) Vek::Log::Message(Vek::LOG_LOW, "backend: %s\n", text);
}

bool RecordingBackend::failing(const char* operation) const
{
    // Names must match exactly as passed to Fail, such as "BeginScene"; a name added twice behaves
    // like one.
    return std::find(m_failing.begin(), m_failing.end(), operation) != m_failing.end();
}

ERROR_CODE RecordingBackend::resetDevice()
{
    record("resetDevice()");
    // resetDevice reports its failure through BaseError with a message, while the other failing
    // calls only return the failure code.
    if (failing("resetDevice")) return BaseError(ERROR_FAILED, "recording backend: resetDevice failed");
    return ERROR_NONE;
}

void RecordingBackend::releaseDevice() { record("releaseDevice()"); }

ERROR_CODE RecordingBackend::closeDevice()
{
    record("closeDevice()");
    return failing("closeDevice") ? ERROR_FAILED : ERROR_NONE;
}

void RecordingBackend::registerVertexFormats() { record("registerVertexFormats()"); }
void RecordingBackend::createDynamicBuffers() { record("createDynamicBuffers()"); }
void RecordingBackend::restoreDisplayMode() { record("restoreDisplayMode()"); }

void RecordingBackend::ClearBuffers(int color, int depth, int stencil)
{
    record("ClearBuffers(%d, %d, %d)", color, depth, stencil);
}

int RecordingBackend::BeginScene()
{
    record("BeginScene()");
    return failing("BeginScene") ? 0 : 1;
}

void RecordingBackend::EndScene() { record("EndScene()"); }

int RecordingBackend::Present()
{
    record("Present()");
    // The surface is held weakly; once it is gone, Present skips presenting but still records the
    // call and returns 1, or 0 when failing.
    if (const std::shared_ptr<SoftwareSurface> surface = m_surface.lock())
        surface->PresentFrame(m_frame.data(), m_frameWidth, m_frameHeight);
    return failing("Present") ? 0 : 1;
}

void RecordingBackend::PresentThrough(const std::shared_ptr<SoftwareSurface>& surface,
                                      std::vector<std::uint32_t> frame, std::uint32_t width, std::uint32_t height)
{
    m_surface = surface;
    m_frame = std::move(frame);
    m_frameWidth = width;
    m_frameHeight = height;
}

ERROR_CODE RecordingBackend::CreateTexture(Texture* texture)
{
    record("CreateTexture(%s)", texture->resourceName);
    return failing("CreateTexture") ? ERROR_FAILED : ERROR_NONE;
}

ERROR_CODE RecordingBackend::CreateRendererPrimitiveInfo(PrimitiveInfo* info)
{
    record("CreateRendererPrimitiveInfo(%s)", info->isStatic != 0 ? "static" : "dynamic");
    if (failing("CreateRendererPrimitiveInfo")) return ERROR_FAILED;
    // Only static infos get device data; a dynamic info is recorded and left as it was.
    if (info->isStatic != 0) info->deviceData = std::make_unique<RecordedDeviceData>();
    return ERROR_NONE;
}

void RecordingBackend::SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix)
{
    // Only the translation row, m[3][0] to m[3][2], is recorded; the rest of the matrix is
    // dropped.
    record("SetTransform(%s, translation %g %g %g)", TransformName(type), static_cast<double>(matrix.m[3][0]),
           static_cast<double>(matrix.m[3][1]), static_cast<double>(matrix.m[3][2]));
}

void RecordingBackend::SetTextureTransform(int stage, const MATRIX44& matrix)
{
    // Only the four entries m[0][0], m[1][1], m[2][0] and m[2][1] are recorded.
    record("SetTextureTransform(%d, %g %g %g %g)", stage, static_cast<double>(matrix.m[0][0]),
           static_cast<double>(matrix.m[1][1]), static_cast<double>(matrix.m[2][0]),
           static_cast<double>(matrix.m[2][1]));
}

// Bytes R, G, B, A in memory, each component truncated toward zero.
std::uint32_t RecordingBackend::ColorToVertexColor(float r, float g, float b, float a) const
{
    // For (0.75, 0.375, 0, 0.75): a = 191 (from 191.25), b = 0, g = 95 (from 95.625) and r = 191,
    // giving 0xBF005FBF.
    return static_cast<std::uint32_t>(a * 255.0f) << 24 | static_cast<std::uint32_t>(b * 255.0f) << 16 |
           static_cast<std::uint32_t>(g * 255.0f) << 8 | static_cast<std::uint32_t>(r * 255.0f);
}

void RecordingBackend::initRenderStates() { record("initRenderStates()"); }

void RecordingBackend::applyTextureStates(Texture* texture) { record("applyTextureStates(%s)", texture->resourceName); }

int RecordingBackend::drawDynamicPrimitives(const PrimitiveInfo* info, int pass)
{
    // The text carries the primitive count and first index of the info.
    record("drawDynamicPrimitives(%u from %u, pass %d)", info->primitiveCount, info->firstIndex, pass);
    return failing("drawDynamicPrimitives") ? 0 : 1;
}

int RecordingBackend::drawStaticPrimitives(const PrimitiveInfo* info, int pass)
{
    record("drawStaticPrimitives(%u from %u, pass %d)", info->primitiveCount, info->firstIndex, pass);
    return failing("drawStaticPrimitives") ? 0 : 1;
}

void RecordingBackend::applyClearColor()
{
    // The colour is read from the renderer's current state, since the call itself takes no
    // argument.
    const VECTOR4& c = renderer()->ClearColor();
    record("applyClearColor(%g %g %g %g)", static_cast<double>(c.x), static_cast<double>(c.y),
           static_cast<double>(c.z), static_cast<double>(c.w));
}

void RecordingBackend::setRenderFlag(std::uint32_t flag, int on)
{
    record("setRenderFlag(0x%02x, %d)", flag, on);
    // Each call counts as one render-state change in the renderer's statistics.
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, 1);
}

void RecordingBackend::setBlendModes(BLEND_MODE source, BLEND_MODE destination)
{
    record("setBlendModes(%d, %d)", source, destination);
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, 1);
}

void RecordingBackend::setStencilMode(STENCIL_MODE mode) { record("setStencilMode(%d)", mode); }

void RecordingBackend::setTextureProperty(int stage, std::uint32_t property, int on)
{
    record("setTextureProperty(%d, 0x%02x, %d)", stage, property, on);
    // Each texture-stage call counts as one texture-state change.
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, 1);
}

void RecordingBackend::setColorOp(int stage, TEXTURE_OP op)
{
    record("setColorOp(%d, %d)", stage, op);
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, 1);
}

void RecordingBackend::setAlphaOp(int stage, TEXTURE_OP op)
{
    record("setAlphaOp(%d, %d)", stage, op);
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, 1);
}

void RecordingBackend::setTexCoordIndex(int stage, int index) { record("setTexCoordIndex(%d, %d)", stage, index); }

void RecordingBackend::setHardwareMaterial()
{
    const Material* material = renderer()->CurrentMaterial();
    // A missing material is recorded as id 0.
    record("setHardwareMaterial(%u)", material != nullptr ? material->id : 0u);
}

void RecordingBackend::bindTexture(int stage)
{
    const Texture* texture = renderer()->StageTexture(stage);
    // A stage without a texture is recorded as "none".
    record("bindTexture(%d, %s)", stage, texture != nullptr ? texture->resourceName : "none");
}

void RecordingBackend::applyFog()
{
    const VECTOR4& c = renderer()->FogColor();
    record("applyFog(%g %g %g %g, %g, %g)", static_cast<double>(c.x), static_cast<double>(c.y),
           static_cast<double>(c.z), static_cast<double>(c.w), static_cast<double>(renderer()->FogStart()),
           static_cast<double>(renderer()->FogEnd()));
}

void RecordingBackend::applyAmbientLight()
{
    const VECTOR4& c = renderer()->AmbientLight();
    record("applyAmbientLight(%g %g %g %g)", static_cast<double>(c.x), static_cast<double>(c.y),
           static_cast<double>(c.z), static_cast<double>(c.w));
}

void RecordingBackend::setHardwareViewport(int width, int height)
{
    record("setHardwareViewport(%d, %d)", width, height);
}

void RecordingBackend::setDirectionalLight(int slot, const VECTOR3& direction, const VECTOR4& color,
                                           float specularFactor)
{
    record("setDirectionalLight(%d, %g %g %g, %g %g %g %g, %g)", slot, static_cast<double>(direction.x),
           static_cast<double>(direction.y), static_cast<double>(direction.z), static_cast<double>(color.x),
           static_cast<double>(color.y), static_cast<double>(color.z), static_cast<double>(color.w),
           static_cast<double>(specularFactor));
}

void RecordingBackend::setPointLight(int slot, const VECTOR3& position, const VECTOR4& color, float range,
                                     float specularFactor)
{
    record("setPointLight(%d, %g %g %g, %g %g %g %g, %g, %g)", slot, static_cast<double>(position.x),
           static_cast<double>(position.y), static_cast<double>(position.z), static_cast<double>(color.x),
           static_cast<double>(color.y), static_cast<double>(color.z), static_cast<double>(color.w),
           static_cast<double>(range), static_cast<double>(specularFactor));
}

void RecordingBackend::setSpotLight(int slot, const VECTOR3& position, const VECTOR3& direction, const VECTOR4& color,
                                    float coneAngle, float range, float specularFactor)
{
    record("setSpotLight(%d, %g %g %g, %g %g %g, %g %g %g %g, %g, %g, %g)", slot, static_cast<double>(position.x),
           static_cast<double>(position.y), static_cast<double>(position.z), static_cast<double>(direction.x),
           static_cast<double>(direction.y), static_cast<double>(direction.z), static_cast<double>(color.x),
           static_cast<double>(color.y), static_cast<double>(color.z), static_cast<double>(color.w),
           static_cast<double>(coneAngle), static_cast<double>(range), static_cast<double>(specularFactor));
}

void RecordingBackend::disableLight(int slot) { record("disableLight(%d)", slot); }

RenderBackend* CreateEchoingRecordingBackend()
{
    // Allocated with new and returned as a raw pointer.
    auto* backend = new RecordingBackend;
    backend->SetEcho(true);
    return backend;
}

RenderBackend* CreateFailingRecordingBackend()
{
    auto* backend = new RecordingBackend;
    backend->SetEcho(true);
    backend->Fail("resetDevice");
    return backend;
}

RenderBackend* CreatePresentingRecordingBackend()
{
    auto* backend = new RecordingBackend;
    auto* window = static_cast<Window*>(VekEngine::GetComponent(WINDOW));
    // Without a WINDOW component the backend is returned without any picture to present.
    if (window == nullptr) return backend;
    const std::uint32_t width = window->Width();
    const std::uint32_t height = window->Height();
    std::vector<std::uint32_t> frame;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) frame.push_back(RecordingPicturePixel(x, y));
    backend->PresentThrough(window->GetSoftwareSurface(), std::move(frame), width, height);
    return backend;
}
