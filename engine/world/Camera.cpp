/*
 * Camera component: each Update folds the live camera effects into the host's view matrix, inverts
 * the result into the renderer's view transform and rebuilds the frustum from view times
 * projection. Effects come from one pool shared by every camera and are dropped whenever the host
 * changes. The host is marked with CAMERA_HOST while the camera holds it; the mark is cleared on a
 * host change, on destruction and when the WORLD component goes away. The projection is rebuilt
 * from the window size at construction, on each resize and when a renderer is added.
 */
#include "world/Camera.h"

#include "core/Log.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/TextRenderer.h"
#include "script/EngineServices.h"
#include "world/Object.h"

#include <cmath>
#include <cstdio>

namespace {

ContainerPool<CameraEffect>& EffectPool()
{
    // Function-local static: created on first use and shared by the effect lists of every camera.
    static ContainerPool<CameraEffect> pool("CameraEffect");
    return pool;
}

Renderer* RendererComponent() { return static_cast<Renderer*>(EngineServices::GetComponent(RENDERER)); }

} // namespace

Camera* Camera::Create() { return new Camera(); }

Camera::Camera() : m_effects(&EffectPool())
{
    addProperty("info", &m_info, PROPERTY_BOOL, sizeof m_info);
    updateProjectionFromWindow();
    // Built once here with the identity view, so GetFrustum returns usable planes before the first
    // Update.
    ExtractFrustumPlanes(m_view * m_projection, m_frustum.planes);
}

Camera::~Camera()
{
    clearHost();
    m_effects.Clear();
}

void Camera::clearHost()
{
    // Only a host that the pointer still reaches has its flag cleared; the pointer is dropped in
    // either case.
    if (Object* host = m_host.Ptr()) host->SetFlag(CAMERA_HOST, 0);
    m_host.ClearPtr();
}

void Camera::SetHost(Object* host)
{
    // Effects are cleared on every host change, even to null. This is the only way a looping
    // effect ends.
    m_effects.Clear();
    clearHost();
    if (host == nullptr) return;
    m_host.SetPtr(host);
    host->SetFlag(CAMERA_HOST, 1);
}

CameraEffect* Camera::AddCameraEffect()
{
    Container<CameraEffect>* node = m_effects.Append();
    node->item.Reset();
    return &node->item;
}

void Camera::ConfigureEffect(CameraEffect* effect, LinkedList<CommandTree>* commands)
{
    // The block may remove this component; the engine refuses while it is running.
    EngineServices::Instance()->BeginRunning(this);
    effect->ExecuteCommandTrees(commands);
    EngineServices::Instance()->EndRunning(this);
}

void Camera::Update(float seconds)
{
    MATRIX44 eye = MATRIX44_IDENTITY;
    if (Object* host = m_host.Ptr()) eye = host->GetViewMatrix();
    MATRIX44 disturbance = MATRIX44_IDENTITY;
    Container<CameraEffect>* node = m_effects.First();
    while (node != nullptr) {
        // next is read before Remove, so the walk can continue after the finished node is
        // unlinked.
        Container<CameraEffect>* next = node->next;
        node->item.Advance(seconds);
        // A finished effect adds nothing this frame. The others multiply in list order, and the
        // product is applied before the host's matrix, that is, in the eye's own frame.
        if (node->item.Finished()) m_effects.Remove(node);
        else disturbance = disturbance * node->item.Transform();
        node = next;
    }
    eye = disturbance * eye;
    MATRIX44 view;
    // When the disturbed eye cannot be inverted, m_eye, m_view and m_position keep last frame's
    // values. The renderer and the frustum still get that old view.
    if (AffineInverse(eye, &view)) {
        m_eye = eye;
        m_view = view;
        m_position = m_eye.TransformPoint(VECTOR3_ZERO);
    }
    if (Renderer* renderer = RendererComponent()) renderer->SetTransform(TRANSFORM_VIEW, m_view);
    ExtractFrustumPlanes(m_view * m_projection, m_frustum.planes);
}

void Camera::Draw(Renderer* /*renderer*/)
{
    if (m_info == 0) return;
    char text[128];
    std::snprintf(text, sizeof text, "P: %.2f %.2f %.2f", static_cast<double>(m_position.x),
                  static_cast<double>(m_position.y), static_cast<double>(m_position.z));
    TextRenderer::Text(text, nullptr);
}

void Camera::WindowResized(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    updateProjection(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

void Camera::ComponentNotification(EngineComponent* component, int added)
{
    // A renderer added later receives the current window's projection. When the world goes away,
    // the host it held is let go.
    if (added != 0 && component->ComponentType() == RENDERER) updateProjectionFromWindow();
    if (added == 0 && component->ComponentType() == WORLD) {
        Vek::Log::Message(Vek::LOG_MEDIUM, "(Camera ignoring host)\n");
        clearHost();
    }
}

void Camera::updateProjectionFromWindow()
{
    const auto* window = static_cast<const Window*>(EngineServices::GetComponent(WINDOW));
    if (window != nullptr && window->Width() > 0 && window->Height() > 0) updateProjection(window->Width(), window->Height());
    else updateProjection(kDefaultWidth, kDefaultHeight);
}

void Camera::updateProjection(std::uint32_t width, std::uint32_t height)
{
    // h is the cotangent of half the field of view: for pi / 4 it is about 2.414.
    const float h = std::cos(m_fieldOfView * 0.5f) / std::sin(m_fieldOfView * 0.5f);
    // With near 1 and far 2000, q is about 1.0005, and m[3][2] is about -1.0005, so depth is 0 at
    // the near plane.
    const float q = m_farPlane / (m_farPlane - m_nearPlane);
    // Height over width: for 800 x 600 it is 0.75, so m[0][0] is about 1.81, which widens the
    // horizontal view.
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    MATRIX44 projection(0.0f);
    projection.m[0][0] = aspect * h;
    projection.m[1][1] = h;
    projection.m[2][2] = q;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -q * m_nearPlane;
    projection.m[3][3] = 1.0f;  // 1, not 0: the far plane lies further out than farPlane
    m_projection = projection;
    if (Renderer* renderer = RendererComponent()) renderer->SetTransform(TRANSFORM_PROJECTION, m_projection);
}
