#pragma once

#include "core/LinkedList.h"
#include "core/Matrix44.h"
#include "script/BaseClassPtr.h"
#include "world/CameraComponent.h"
#include "world/CameraEffect.h"
#include "world/Frustum.h"
#include "world/Object.h"

#include <cstdint>

// The CAMERA component ("Camera"): turns its host object's view matrix, disturbed by the
// camera effects in the order they were added, into the renderer's view transform; keeps
// the perspective projection in step with the window (800 x 600 without one); builds the
// frustum the world culls against. Without a host the eye stays at the origin. An eye that
// cannot be inverted keeps the previous view. Property: info (shows the eye position).
class Camera final : public CameraComponent {
public:
    static constexpr float kNearPlane = 1.0f;
    static constexpr float kFarPlane = 2000.0f;
    static constexpr float kFieldOfView = 0.7853982f;  // pi / 4
    static constexpr std::uint32_t kDefaultWidth = 800;
    static constexpr std::uint32_t kDefaultHeight = 600;

    static Camera* Create();
    ~Camera() override;

    const char* ClassName() const override { return "Camera"; }
    void Update(float seconds) override;
    void Draw(Renderer* renderer) override;
    void WindowResized(int width, int height) override;
    void ComponentNotification(EngineComponent* component, int added) override;

    const FRUSTUM& GetFrustum() const override { return m_frustum; }
    Object* GetHost() const override { return m_host.Ptr(); }
    void SetHost(Object* host) override;
    CameraEffect* AddCameraEffect() override;
    void ConfigureEffect(CameraEffect* effect, LinkedList<CommandTree>* commands) override;

    const MATRIX44& View() const { return m_view; }
    const MATRIX44& Eye() const override { return m_eye; }
    const MATRIX44& Projection() const { return m_projection; }
    const VECTOR3& Position() const override { return m_position; }
    unsigned EffectCount() const { return m_effects.Count(); }

private:
    Camera();
    // Recomputes the projection for a window of width x height and hands it to the
    // renderer, if there is one.
    void updateProjection(std::uint32_t width, std::uint32_t height);
    void updateProjectionFromWindow();
    void clearHost();

    ObjectPtr m_host;
    MATRIX44 m_view{1.0f};
    MATRIX44 m_eye{1.0f};
    MATRIX44 m_projection{1.0f};
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    float m_nearPlane = kNearPlane;
    float m_farPlane = kFarPlane;
    float m_fieldOfView = kFieldOfView;
    FRUSTUM m_frustum{};
    int m_info = 0;
    LinkedList<CameraEffect> m_effects;
};
