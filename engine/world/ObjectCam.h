#pragma once

#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "world/Object.h"

// An invisible object that orbits its host object at view_dist, looking at the host's
// position plus offset. Meant to take camera and input control: mouse motion ("RPY") turns
// it, held keys zoom it in and out ("MoveForward", "MoveBackward"), swing it left and right
// ("YawLeft", "YawRight") and tilt it ("PitchUp", "PitchDown"); distance, yaw and pitch stay
// within their limits. The input identifiers of the actions are shared by every object
// camera. Its orientation is the yaw-pitch-roll rotation with yaw -yaw, pitch -pitch and no
// roll, so its +Z axis points at the host.
//
// Script: SetHostObject(type, value); properties axis_dampening, min_view, max_view,
// min_pitch, max_pitch, min_yaw, max_yaw, yaw, pitch, view_dist, zoom_speed, yaw_speed,
// pitch_speed, offset.
class ObjectCam final : public Object {
public:
    enum ACTION : int {
        ACTION_RPY,
        ACTION_MOVE_FORWARD,
        ACTION_MOVE_BACKWARD,
        ACTION_YAW_LEFT,
        ACTION_YAW_RIGHT,
        ACTION_PITCH_UP,
        ACTION_PITCH_DOWN,
        ACTION_COUNT,
    };

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();
    // Every value identifies an object camera.
    static int IdentifyObject(Object* object, VALUE* value);
    // Every action back to identifier 0, as when the library was loaded.
    static void ResetBindings();

    void Update(float seconds) override;
    // Events of unmapped keys (-1) change nothing, so a misspelled binding stays unbound.
    void ProcessInput(InputData* input) override;
    // Stores id for the named action (for every object camera) and returns 1; 0 for an
    // unknown action name.
    int BindInput(unsigned long id, const char* action) override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // A non-null host becomes the host, and the orientation is rebuilt.
    void SetHostObject(Object* host);
    Object* Host() const { return m_host.Ptr(); }
    float ViewDistance() const { return m_viewDistance; }
    float Yaw() const { return m_yaw; }
    float Pitch() const { return m_pitch; }
    // The rotation the camera's orientation and its place around the host come from.
    MATRIX44 Rotation() const;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void setLocalTransform() override;
    // Applies the zoom, yaw and pitch rates over seconds, within the limits.
    virtual void updateCameraPosition(float seconds);

private:
    void clampAngles();

    ObjectPtr m_host;
    float m_viewDistance = 0.0f;
    float m_zoomSpeed = 5.0f;
    float m_yawSpeed = 0.1f;
    float m_pitchSpeed = 0.1f;
    float m_zoomRate = 0.0f;
    float m_yawRate = 0.0f;
    float m_pitchRate = 0.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_axisDampening = 0.01f;
    float m_minView = 0.0f;
    float m_maxView = 1e38f;
    float m_minYaw = -1e38f;
    float m_maxYaw = 1e38f;
    float m_minPitch = -1e38f;
    float m_maxPitch = 1e38f;
    VECTOR3 m_offset{0.0f, 0.0f, 0.0f};
};
