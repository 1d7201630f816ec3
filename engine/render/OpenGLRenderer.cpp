/*
 * Implements the OpenGL 1.x backend. resetDevice optionally enters fullscreen, then acquires the
 * window's surface, creates and makes current a context, looks up the ARB multitexture entry
 * points and reports stencil bits. Every GL call is gated on m_current through ready(), so calls
 * made before a successful reset only update cached matrices and statistics. Texture objects live
 * in m_names entries hung on each Texture's deviceTexture; uploads bind on unit 0 and then restore
 * whatever the Renderer's stage cache says is bound. Drawing picks a projection and a stage-0
 * texture mode, then sends every indexed vertex in immediate mode between glBegin and glEnd.
 */
#include "render/OpenGLRenderer.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "platform/OpenGLContext.h"
#include "platform/Window.h"
#include "render/DisplayDefaults.h"
#include "render/Material.h"
#include "render/OpenGLErrors.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

// Shared by every instance and read only in lookUpMultitexture, so a change takes effect at the
// next reset.
bool g_ignoreMultitexture = false;

constexpr GLfloat kSpotExponent = 15.0f;
// Linear attenuation is 1 / (range * 0.075), so a light at distance range is scaled to this value:
// with range 100 the coefficient is 1/7.5, and 100/7.5 gives a factor of 0.075.
constexpr float kAttenuationScale = 0.075f;

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Clamps, scales to 0..255 and truncates, e.g. 0.5 becomes 127.5 and then 127, placed in the byte
// selected by shift.
std::uint32_t PackByte(float component, int shift)
{
    return static_cast<std::uint32_t>(Clamp01(component) * 255.0f) << shift;
}

GLenum BlendFactor(BLEND_MODE mode)
{
    switch (mode) {
    case BlendModes::ONE: return GL_ONE;
    case BlendModes::ZERO: return GL_ZERO;
    case BlendModes::SRCCOLOR: return GL_SRC_COLOR;
    case BlendModes::SRCALPHA: return GL_SRC_ALPHA;
    case BlendModes::INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BlendModes::INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendModes::INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    }
    // A mode not listed above falls back to GL_ONE.
    return GL_ONE;
}

// Returns false for any other primitive type, which makes drawDynamicPrimitives draw nothing.
bool PrimitiveMode(PRIMITIVE_TYPE type, GLenum& mode)
{
    switch (type) {
    case PRIMITIVE_TRIANGLELIST: mode = GL_TRIANGLES; return true;
    case PRIMITIVE_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; return true;
    case PRIMITIVE_LINELIST: mode = GL_LINES; return true;
    }
    return false;
}

void SetCapability(GLenum capability, int on)
{
    if (on != 0) glEnable(capability);
    else glDisable(capability);
}

// The specular colour of a light: the colour pulled towards white by the factor.
void SpecularColor(const VECTOR4& color, float factor, GLfloat out[4])
{
    // Factor 0 keeps the colour and 1 gives white; e.g. red 0.2 with factor 0.5 becomes 0.2 + 0.8
    // * 0.5 = 0.6.
    out[0] = color.x + (1.0f - color.x) * factor;
    out[1] = color.y + (1.0f - color.y) * factor;
    out[2] = color.z + (1.0f - color.z) * factor;
    out[3] = 1.0f + (1.0f - color.w) * factor;
}

void LoadColor(const VECTOR4& color, GLfloat out[4])
{
    out[0] = color.x;
    out[1] = color.y;
    out[2] = color.z;
    out[3] = color.w;
}

template <typename FUNCTION>
FUNCTION LookUp(OpenGLContext& context, const char* name)
{
    // The address is only cast; lookUpMultitexture treats a null result as a missing entry point.
    return reinterpret_cast<FUNCTION>(context.GetProcAddress(name));
}

} // namespace

// The caller receives ownership of the new backend.
RenderBackend* CreateOpenGLBackend() { return new OpenGLRenderer(); }

void OpenGLRenderer::IgnoreMultitexture(bool ignore) { g_ignoreMultitexture = ignore; }

OpenGLRenderer::~OpenGLRenderer()
{
    // Texture names are deleted only while this backend still holds a current context.
    if (m_current) closeDevice();
}

// Null whenever the backend has no owning Renderer, and context() then returns null too.
Window* OpenGLRenderer::window() const { return renderer() != nullptr ? renderer()->GetWindow() : nullptr; }

OpenGLContext* OpenGLRenderer::context() const
{
    Window* target = window();
    return target != nullptr ? target->GetOpenGLContext() : nullptr;
}

// --- Device cycle ---------------------------------------------------------------------------

ERROR_CODE OpenGLRenderer::resetDevice()
{
    const DisplaySettings& settings = DisplayDefaults::Get();
    m_fullscreen = settings.fullscreen != 0;
    if (m_fullscreen) {
        // Fullscreen is entered before the context is created, so that the context belongs to the
        // fullscreen window; enterFullscreen already rewrites the defaults to windowed when it
        // fails.
        const ERROR_CODE result = enterFullscreen();
        if (result != ERROR_NONE) return result;
    }
    const ERROR_CODE result = createContext();
    if (result != ERROR_NONE) {
        if (m_fullscreen) fallBackToWindowed();
        return result;
    }
    m_current = true;
    m_reportedNoContext = false;
    m_reportedPresentFailure = false;
    // -1 matches no stage, so the first selectUnit on the new context always issues
    // glActiveTextureARB.
    m_activeUnit = -1;
    // m_current is already true here, so closeDevice also deletes any texture names before
    // releasing the context.
    if (CheckOpenGLError("resetDevice") != ERROR_NONE) {
        closeDevice();
        return BaseError(ERROR_FAILED, "OpenGL resetDevice failed");
    }
    lookUpMultitexture();
    reportStencil();
    return ERROR_NONE;
}

// The visual's stencil bits: stencil shadows need some.
void OpenGLRenderer::reportStencil()
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    Renderer* owner = renderer();
    // A negative count is reported as 0; the vertex-processing and batch limits are passed back
    // unchanged.
    owner->SetDeviceCapabilities(bits > 0 ? bits : 0, owner->IsHardwareVertexProcessing(), owner->GetMaxPrimitivesPerCall());
}

ERROR_CODE OpenGLRenderer::enterFullscreen()
{
    const DisplaySettings& settings = DisplayDefaults::Get();
    if (window()->EnterFullscreen(settings.width, settings.height) != 0) return ERROR_NONE;
    // The error is reported at this point, and the caller receives only the plain code.
    BaseError(ERROR_FAILED, "could not set fullscreen window properties");
    m_fullscreen = false;
    fallBackToWindowed();
    return ERROR_FAILED;
}

// The next reset then tries windowed, instead of failing the same way again.
void OpenGLRenderer::fallBackToWindowed()
{
    // The settings are copied before Set, so the colour, depth and stencil bits passed back are
    // the values read before the rewrite; the first three arguments are zeroed.
    const DisplaySettings settings = DisplayDefaults::Get();
    DisplayDefaults::Set(0, 0, 0, settings.colorBits, settings.depthBits, settings.stencilBits);
    Vek::Log::Message(Vek::LOG_LOW, "%s falling back to windowed mode\n", ClassName());
}

ERROR_CODE OpenGLRenderer::createContext()
{
    Window* target = window();
    OpenGLContext* gl = context();
    // Each step needs the previous one, and every failure releases the window's rendering context,
    // so a failed reset leaves no partial context behind.
    if (gl == nullptr || !gl->AcquireSurface()) {
        if (target != nullptr) target->ReleaseRenderingContext();
        return BaseError(ERROR_FAILED, "GetDC failed");
    }
    if (!gl->PixelFormatSupportsOpenGL()) {
        target->ReleaseRenderingContext();
        return BaseError(ERROR_FAILED, "SetPixelFormat failed");
    }
    if (!gl->CreateContext()) {
        target->ReleaseRenderingContext();
        return BaseError(ERROR_FAILED, "wglCreateContext failed");
    }
    if (!gl->MakeCurrent()) {
        target->ReleaseRenderingContext();
        return BaseError(ERROR_FAILED, "wglMakeCurrent failed");
    }
    return ERROR_NONE;
}

void OpenGLRenderer::lookUpMultitexture()
{
    // This dereferences the context without a check, so it must run only after createContext has
    // succeeded.
    OpenGLContext& gl = *context();
    m_activeTexture = LookUp<ActiveTextureFunction>(gl, "glActiveTextureARB");
    m_multiTexCoord1 = LookUp<MultiTexCoord1Function>(gl, "glMultiTexCoord1fARB");
    m_multiTexCoord2 = LookUp<MultiTexCoord2Function>(gl, "glMultiTexCoord2fARB");
    m_multiTexCoord3 = LookUp<MultiTexCoord3Function>(gl, "glMultiTexCoord3fARB");
    m_multiTexCoord4 = LookUp<MultiTexCoord4Function>(gl, "glMultiTexCoord4fARB");
    // Clearing only m_activeTexture is enough to disable stage 1 everywhere, because
    // HasMultitexture and stageAvailable test that one pointer.
    if (g_ignoreMultitexture || m_multiTexCoord2 == nullptr) m_activeTexture = nullptr;
}

void OpenGLRenderer::releaseDevice()
{
    // Texture names die with their context; a new one must never delete them.
    m_names.Forget();
    m_current = false;
    Window* target = window();
    if (target == nullptr) return;
    target->ReleaseRenderingContext();
    // The window is returned to windowed mode at its current size.
    if (m_fullscreen) target->LeaveFullscreen(target->Width(), target->Height());
    m_fullscreen = false;
}

ERROR_CODE OpenGLRenderer::closeDevice()
{
    // Without a current context the names are not deleted here, and releaseDevice then forgets
    // them.
    if (m_current) m_names.DeleteAll();
    releaseDevice();
    return ERROR_NONE;
}

// --- The frame ------------------------------------------------------------------------------

void OpenGLRenderer::ClearBuffers(int color, int depth, int stencil)
{
    if (!ready()) return;
    GLbitfield mask = 0;
    if (color != 0) mask |= GL_COLOR_BUFFER_BIT;
    if (depth != 0) {
        mask |= GL_DEPTH_BUFFER_BIT;
        // glClear writes depth only while the depth mask is on, so the mask is forced and the
        // Renderer's cached Z_WRITE flag is updated to match; otherwise the cache would disagree
        // with GL.
        glDepthMask(GL_TRUE);
        renderer()->ForceCachedRenderFlag(RenderFlags::Z_WRITE, 1);
    }
    if (stencil != 0) mask |= GL_STENCIL_BUFFER_BIT;
    // Dithering applies to glClear as well, so it is switched off around the clear to write the
    // clear colour exactly.
    glDisable(GL_DITHER);
    glClear(mask);
    glEnable(GL_DITHER);
}

int OpenGLRenderer::BeginScene()
{
    if (ready()) {
        // The result is remembered for Present, which then skips the swap for this frame.
        m_surfaceGone = !context()->SurfaceExists();
        if (!m_surfaceGone) return 1;
        reportPresentFailure();
        return 0;
    }
    // This is logged once until the next successful reset, because resetDevice clears the flag.
    if (!m_reportedNoContext)
        Vek::Log::Message(Vek::LOG_LOW, "%s has no rendering context: nothing is drawn until a reset succeeds\n",
                          ClassName());
    m_reportedNoContext = true;
    return 0;
}

int OpenGLRenderer::Present()
{
    if (!ready() || m_surfaceGone) return 0;
    if (context()->SwapBuffers()) {
        // A success re-arms reporting, so the next run of failures is reported again.
        m_reportedPresentFailure = false;
        return 1;
    }
    reportPresentFailure();
    return 0;
}

// Once per run of failed frames.
void OpenGLRenderer::reportPresentFailure()
{
    if (!m_reportedPresentFailure)
        BaseError(ERROR_FAILED, "%s could not present: the window is gone or cannot be drawn", ClassName());
    m_reportedPresentFailure = true;
}

// --- Device copies --------------------------------------------------------------------------

RendererTextureOGL* OpenGLRenderer::entryFor(Texture* texture)
{
    return texture != nullptr ? static_cast<RendererTextureOGL*>(texture->deviceTexture) : nullptr;
}

// What a stage shows: for a frame sequence, the current frame's copy.
RendererTextureOGL* OpenGLRenderer::boundEntryFor(Texture* texture)
{
    return texture != nullptr ? static_cast<RendererTextureOGL*>(texture->GetDeviceTexture()) : nullptr;
}

ERROR_CODE OpenGLRenderer::CreateTexture(Texture* texture)
{
    if (!ready()) return BaseError(ERROR_FAILED, "%s: CreateTexture without a rendering context", ClassName());
    // The cast comes first so the product is computed in size_t rather than int; e.g. 64 x 32
    // needs 8192 bytes of BGRA pixels.
    const std::size_t size = static_cast<std::size_t>(texture->width) * texture->height * 4;
    if (texture->width == 0 || texture->height == 0 || texture->pixels.size() < size)
        return BaseError(ERROR_INVALID_ARGUMENT, "%s: CreateTexture of a texture without its pixels", ClassName());
    auto* entry = static_cast<RendererTextureOGL*>(texture->deviceTexture);
    // An entry that m_names does not own, such as a null deviceTexture, is replaced by a fresh
    // one.
    if (!m_names.Owns(entry)) entry = m_names.NewEntry();
    texture->deviceTexture = entry;
    // Re-uploading a texture deletes its old texture object before generating the new one.
    if (entry->name != 0) {
        const GLuint old = entry->name;
        glDeleteTextures(1, &old);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    entry->name = name;
    applyStates(texture, *entry);
    const auto width = static_cast<GLsizei>(texture->width);
    const auto height = static_cast<GLsizei>(texture->height);
    // Mipmaps are built only when the texture asks for them and also has filtering enabled.
    if (texture->mipmaps != 0 && (texture->propertyFlags & TextureProperties::FILTERS) != 0) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_BGRA, GL_UNSIGNED_BYTE, texture->pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texture->pixels.data());
        // One level only: a mipmapped filter set later must not leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    // applyStates left this texture bound on unit 0, so the binding the Renderer's stage cache
    // expects is put back.
    restoreStageBinding(0);
    return CheckOpenGLError("CreateTexture");
}

ERROR_CODE OpenGLRenderer::CreateRendererPrimitiveInfo(PrimitiveInfo* /*info*/)
{
    // Nothing is kept on the device, so this only reports pending errors.
    if (!ready()) return ERROR_NONE;
    return CheckOpenGLError("CreateRendererPrimitiveInfo");
}

void OpenGLRenderer::applyTextureStates(Texture* texture)
{
    RendererTextureOGL* entry = entryFor(texture);
    if (!ready() || entry == nullptr || entry->name == 0) return;
    applyStates(texture, *entry);
    restoreStageBinding(0);
}

// Binds the texture on unit 0 and sends its own states there; the caller restores what the
// renderer's stage caches say is bound.
void OpenGLRenderer::applyStates(Texture* texture, RendererTextureOGL& entry)
{
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, entry.name);
    // Rows are read as tightly packed with no skipped rows or pixels, so any width uploads without
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // This runs while the texture is bound on unit 0, so texture parameters set during the call
    // apply to this texture object.
    renderer()->SetStageStates(0, texture->propertyFlags, static_cast<TEXTURE_OP>(texture->colorOperation),
                               static_cast<TEXTURE_OP>(texture->alphaOperation), 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void OpenGLRenderer::restoreStageBinding(int stage)
{
    if (!stageAvailable(stage)) return;
    selectUnit(stage);
    const RendererTextureOGL* entry = boundEntryFor(renderer()->StageTexture(stage));
    glBindTexture(GL_TEXTURE_2D, entry != nullptr ? entry->name : 0);
    // The texture environment mode is reset the same way bindTexture sets it: replace on stage 0
    // and modulate on later stages.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(stage == 0 ? GL_REPLACE : GL_MODULATE));
}

// --- Transforms -----------------------------------------------------------------------------

void OpenGLRenderer::SetTransform(TRANSFORM_TYPE type, const MATRIX44& matrix)
{
    if (type == TRANSFORM_PROJECTION) {
        // The projection is stored even without a context, and useProjection reloads it before
        // each 3D draw.
        m_projection = matrix;
        if (!ready()) return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glLoadMatrixf(&m_projection.m[0][0]);
        // GL_MODELVIEW is left current because loadModelView loads its matrix without selecting a
        // mode.
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    if (type == TRANSFORM_WORLD) m_world = matrix;
    else m_view = matrix;
    if (ready()) loadModelView();
}

// Row vectors times row-major matrices read, column-major, as OpenGL's column vectors.
void OpenGLRenderer::loadModelView()
{
    const MATRIX44 modelView = m_world * m_view;
    glLoadMatrixf(&modelView.m[0][0]);
}

std::uint32_t OpenGLRenderer::ColorToVertexColor(float r, float g, float b, float a) const
{
    // For example, (1, 0.5, 0, 1) packs to 0xFF007FFF; sendVertex reads the low byte back as red.
    return PackByte(a, 24) | PackByte(b, 16) | PackByte(g, 8) | PackByte(r, 0);
}

// --- Fixed states ---------------------------------------------------------------------------

void OpenGLRenderer::initRenderStates()
{
    if (!ready()) return;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DITHER);
    // Clockwise faces are front and back faces are culled; REVERSE_CULL switches the front to
    // counter-clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    // With a separate specular colour, specular highlights are added after texturing instead of
    // being multiplied by the texture.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // Extra material passes draw at the depth of the first one.
    glDepthFunc(GL_LEQUAL);
}

void OpenGLRenderer::applyClearColor()
{
    if (!ready()) return;
    const VECTOR4& color = renderer()->ClearColor();
    glClearColor(color.x, color.y, color.z, color.w);
}

void OpenGLRenderer::setRenderFlag(std::uint32_t flag, int on)
{
    // SPECULAR is ignored and is not counted. Other flags are counted even without a context, so
    // the statistics do not depend on the device.
    if (flag == RenderFlags::SPECULAR) return;
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, 1);
    if (!ready()) return;
    switch (flag) {
    case RenderFlags::LIGHTING: SetCapability(GL_LIGHTING, on); break;
    case RenderFlags::Z_READ: SetCapability(GL_DEPTH_TEST, on); break;
    case RenderFlags::Z_WRITE: glDepthMask(on != 0 ? GL_TRUE : GL_FALSE); break;
    case RenderFlags::FOG: SetCapability(GL_FOG, on); break;
    case RenderFlags::ALPHABLEND: SetCapability(GL_BLEND, on); break;
    case RenderFlags::REVERSE_CULL: glFrontFace(on != 0 ? GL_CCW : GL_CW); break;
    case RenderFlags::STENCIL: SetCapability(GL_STENCIL_TEST, on); break;
    default: break;
    }
}

// Volumes count into the stencil buffer where they pass the depth test; the darkening pass
// then draws where the count is at least 1.
void OpenGLRenderer::setStencilMode(STENCIL_MODE mode)
{
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, 1);
    if (!ready()) return;
    switch (mode) {
    case STENCIL_INCREMENT:
        glStencilFunc(GL_ALWAYS, 1, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        break;
    case STENCIL_DECREMENT:
        glStencilFunc(GL_ALWAYS, 1, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        break;
    case STENCIL_TEST:
        // GL passes when the reference is less than or equal to the stored value, so a pixel
        // inside two volumes holds 2 and is darkened.
        glStencilFunc(GL_LEQUAL, 1, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    case STENCIL_NONE:
        // The stencil test always passes and stored counts are left unchanged.
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    }
}

void OpenGLRenderer::setBlendModes(BLEND_MODE source, BLEND_MODE destination)
{
    renderer()->CountBackendCall(STAT_RENDERSTATE_CHANGES, 1);
    if (ready()) glBlendFunc(BlendFactor(source), BlendFactor(destination));
}

void OpenGLRenderer::setTextureProperty(int stage, std::uint32_t property, int on)
{
    // Other properties return before the statistics are counted; a handled change counts as two
    // texture-state changes.
    if (property != TextureProperties::CLAMPUV && property != TextureProperties::FILTERS) return;
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, 2);
    if (!ready() || !stageAvailable(stage)) return;
    selectUnit(stage);
    if (property == TextureProperties::CLAMPUV) {
        const GLint wrap = on != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, on != 0 ? GL_LINEAR : GL_NEAREST);
    // The mipmapped minification filter is usable on single-level textures because CreateTexture
    // set their maximum level to 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, on != 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
}

void OpenGLRenderer::setAlphaOp(int /*stage*/, TEXTURE_OP /*op*/)
{
    renderer()->CountBackendCall(STAT_TEXTURESTATE_CHANGES, 1);
}

void OpenGLRenderer::setTexCoordIndex(int stage, int index)
{
    // Any non-zero index selects the second coordinate set, and stages outside the range are
    // ignored.
    if (stage >= 0 && stage < TEXTURE_STAGE_COUNT) m_texCoordIndex[stage] = index != 0 ? 1 : 0;
}

void OpenGLRenderer::setHardwareMaterial()
{
    const Material* material = renderer()->CurrentMaterial();
    if (!ready() || material == nullptr) return;
    GLfloat color[4];
    LoadColor(material->ambient, color);
    glMaterialfv(GL_FRONT, GL_AMBIENT, color);
    LoadColor(material->diffuse, color);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
    LoadColor(material->specular, color);
    glMaterialfv(GL_FRONT, GL_SPECULAR, color);
    // GL accepts shininess only in 0..128. Only front faces receive the material, which matches
    // back-face culling.
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(material->shininess, 0.0f, 128.0f));
    LoadColor(material->emissive, color);
    glMaterialfv(GL_FRONT, GL_EMISSION, color);
}

void OpenGLRenderer::selectUnit(int stage)
{
    // Without multitexture there is a single unit to select. m_activeUnit avoids repeating a call
    // for the unit already active.
    if (m_activeTexture == nullptr || stage == m_activeUnit) return;
    m_activeTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    m_activeUnit = stage;
}

// Without multitexture there is no second unit: binding stage 1 would replace stage 0.
void OpenGLRenderer::bindTexture(int stage)
{
    if (!ready() || !stageAvailable(stage)) return;
    selectUnit(stage);
    const RendererTextureOGL* entry = boundEntryFor(renderer()->StageTexture(stage));
    // A stage with no texture is unbound and has texturing disabled, so untextured draws do not
    // sample a stale texture.
    if (entry == nullptr || entry->name == 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, entry->name);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(stage == 0 ? GL_REPLACE : GL_MODULATE));
}

// Stage 0 shows its texture as it is (replace), which keeps textured geometry unlit. Formats
// that carry a vertex colour (text, lines) instead combine it as the texture's colour
// operation says, so that coloured text shows its colour.
void OpenGLRenderer::applyStageZeroMode(std::uint32_t formatFlags)
{
    const Texture* texture = renderer()->StageTexture(0);
    GLint mode = GL_REPLACE;
    if ((formatFlags & VertexFlags::COLOR) != 0 && texture != nullptr) {
        // Any other colour operation keeps the replace mode.
        if (texture->colorOperation == TextureOps::MOD) mode = GL_MODULATE;
        else if (texture->colorOperation == TextureOps::ADD) mode = GL_ADD;
    }
    selectUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void OpenGLRenderer::applyFog()
{
    if (!ready()) return;
    GLfloat color[4];
    LoadColor(renderer()->FogColor(), color);
    // Fog grows linearly from FogStart to FogEnd in eye distance.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, renderer()->FogStart());
    glFogf(GL_FOG_END, renderer()->FogEnd());
}

void OpenGLRenderer::applyAmbientLight()
{
    if (!ready()) return;
    GLfloat color[4];
    LoadColor(renderer()->AmbientLight(), color);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
}

void OpenGLRenderer::setHardwareViewport(int width, int height)
{
    if (ready()) glViewport(0, 0, width, height);
}

// --- Lights ---------------------------------------------------------------------------------

void OpenGLRenderer::loadLight(int slot, const float position[4], const VECTOR4& color, float specularFactor)
{
    // GL transforms a light's position by the current modelview when glLightfv is called.
    // Resetting world to identity leaves only the view matrix in it, so positions and directions
    // are taken as world coordinates.
    renderer()->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(slot);
    GLfloat diffuse[4];
    GLfloat specular[4];
    LoadColor(color, diffuse);
    SpecularColor(color, specularFactor, specular);
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
}

void OpenGLRenderer::setDirectionalLight(int slot, const VECTOR3& direction, const VECTOR4& color,
                                         float specularFactor)
{
    if (!ready()) return;
    // With w = 0 GL treats the light as directional, and its position points towards the light,
    // hence the negated direction.
    const float position[4] = {-direction.x, -direction.y, -direction.z, 0.0f};
    loadLight(slot, position, color, specularFactor);
    glEnable(GL_LIGHT0 + static_cast<GLenum>(slot));
}

void OpenGLRenderer::setPointLight(int slot, const VECTOR3& position, const VECTOR4& color, float range,
                                   float specularFactor)
{
    if (!ready()) return;
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(slot);
    // A light without range lights nothing (and must not divide by zero).
    if (range <= 0.0f) {
        glDisable(light);
        return;
    }
    const float place[4] = {position.x, position.y, position.z, 1.0f};
    loadLight(slot, place, color, specularFactor);
    glLightf(light, GL_CONSTANT_ATTENUATION, 0.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, 1.0f / (range * kAttenuationScale));
    glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
    // A cutoff of 180 makes the light shine in every direction, and it clears any spot cutoff left
    // in this slot by an earlier spot light.
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    glEnable(light);
}

void OpenGLRenderer::setSpotLight(int slot, const VECTOR3& position, const VECTOR3& direction, const VECTOR4& color,
                                  float coneAngle, float range, float specularFactor)
{
    // The point-light setup supplies the position, colour and attenuation. A light it disabled for
    // a non-positive range is left disabled.
    setPointLight(slot, position, color, range, specularFactor);
    if (!ready() || range <= 0.0f) return;
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(slot);
    const GLfloat spotDirection[3] = {direction.x, direction.y, direction.z};
    glLightfv(light, GL_SPOT_DIRECTION, spotDirection);
    // GL takes the half-angle, limited to 0..90; e.g. a 60-degree cone gives 30, and a 200-degree
    // cone is clamped to 90.
    glLightf(light, GL_SPOT_CUTOFF, std::clamp(coneAngle * 0.5f, 0.0f, 90.0f));
    glLightf(light, GL_SPOT_EXPONENT, kSpotExponent);
}

void OpenGLRenderer::disableLight(int slot)
{
    if (ready()) glDisable(GL_LIGHT0 + static_cast<GLenum>(slot));
}

// --- Drawing --------------------------------------------------------------------------------

void OpenGLRenderer::useProjection(bool threeD)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (threeD) {
        glLoadMatrixf(&m_projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        loadModelView();
    } else {
        // Top 0 and bottom height give y-down pixel coordinates, e.g. (0, 0) is the top-left
        // corner of an 800x600 window.
        gluOrtho2D(0.0, static_cast<GLdouble>(window()->Width()), static_cast<GLdouble>(window()->Height()), 0.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    m_projectionMode = threeD ? 1 : 0;
}

// Attributes first: OpenGL gives a vertex the attributes current when its position is sent.
void OpenGLRenderer::sendVertex(VertexArray& vertices, std::uint32_t index, std::uint32_t flags)
{
    if ((flags & VertexFlags::COLOR) != 0) {
        const std::uint32_t color = *vertices.GetColor(index);
        // The bytes are unpacked from low to high as red, green, blue and alpha, the layout
        // ColorToVertexColor produces.
        glColor4ub(static_cast<GLubyte>(color), static_cast<GLubyte>(color >> 8), static_cast<GLubyte>(color >> 16),
                   static_cast<GLubyte>(color >> 24));
    }
    if ((flags & VertexFlags::NORMAL) != 0) glNormal3fv(vertices.GetNormal(index));
    if ((flags & (VertexFlags::TEXCOORD1 | VertexFlags::TEXCOORD2)) != 0) {
        glTexCoord2fv(vertices.GetTexCoord(index, m_texCoordIndex[0]));
        if (HasMultitexture()) {
            const float* second = vertices.GetTexCoord(index, m_texCoordIndex[1]);
            // Unit 1 uses the coordinate set that setTexCoordIndex chose for stage 1.
            m_multiTexCoord2(GL_TEXTURE1, second[0], second[1]);
        }
    }
    // Untransformed positions are sent in 3D, while pretransformed four-component positions go
    // through the 2D ortho projection chosen by useProjection.
    if ((flags & VertexFlags::POSITION) != 0) glVertex3fv(vertices.GetPosition(index));
    else glVertex4fv(vertices.GetTransformedPosition(index));
}

int OpenGLRenderer::drawDynamicPrimitives(const PrimitiveInfo* info, int /*pass*/)
{
    GLenum mode = GL_TRIANGLES;
    // Returns 0 when nothing is drawn: no context, an unmapped primitive type, or a primitive that
    // IsDrawable rejects.
    if (!ready() || !PrimitiveMode(info->primitiveType, mode) || IsDrawable(info) == 0) return 0;
    VertexArray& vertices = *info->vertexArray;
    const std::uint32_t flags = vertices.GetFormatFlags();
    useProjection((flags & VertexFlags::POSITION) != 0);
    // Formats without colours draw white, so that unlit geometry shows its texture as it is.
    if ((flags & VertexFlags::COLOR) == 0) glColor4ub(255, 255, 255, 255);
    applyStageZeroMode(flags);
    const std::uint64_t count = IndicesNeeded(info->primitiveType, info->primitiveCount);
    // The 16-bit index list is read from firstIndex onwards, for as many vertices as the primitive
    // count needs.
    const std::uint16_t* indices = info->indices + info->firstIndex;
    glBegin(mode);
    for (std::uint64_t i = 0; i < count; ++i) sendVertex(vertices, indices[i], flags);
    glEnd();
    return 1;
}
