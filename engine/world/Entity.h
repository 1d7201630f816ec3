#pragma once

#include "assets/MeshObject.h"
#include <vek/Export.h>
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "script/BaseClassPtr.h"

class StateMachine;

// A mesh object that scripts can find by name, that input steers, that built-in update
// functions move and that an AI state machine from the host can drive. Taking camera control
// makes the camera look through its view matrix: its eye sits at viewpoint in the entity's
// own frame, turned by its roll, pitch and yaw.
//
// Rules:
// - Actions: "RPY" turns it with mouse motion; "MoveForward", "MoveBackward", "StrafeLeft",
//   "StrafeRight", "StrafeUp" and "StrafeDown" move it along +Z, -Z, -X, +X, +Y and -Y of
//   its own frame while held (VELOCITY_UPDATE, in fixed steps of kVelocityStep seconds).
// - The view matrix is rebuilt whenever it is asked for, so it always follows the entity.
// - The entity does not own its state machine; it holds it by safe reference, so a machine
//   the host deletes is simply gone.
//
// Script: AIStateMachine { ... } runs the block on the machine; properties name,
// max_velocity, axis_dampening, viewpoint, velocity, ai_enabled.
class Entity : public MeshObject {
public:
    enum ACTION : int {
        ACTION_RPY,
        ACTION_MOVE_FORWARD,
        ACTION_MOVE_BACKWARD,
        ACTION_STRAFE_LEFT,
        ACTION_STRAFE_RIGHT,
        ACTION_STRAFE_UP,
        ACTION_STRAFE_DOWN,
        ACTION_COUNT,
    };
    static constexpr int kNameSize = 32;
    // VELOCITY_UPDATE moves by this step whatever the frame time.
    static constexpr float kVelocityStep = 0.03f;

    Entity() = default;
    ~Entity() override;

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();
    // 1 when value is a string equal to the entity's name (case-sensitive).
    static int IdentifyObject(Object* object, VALUE* value);
    // The object as an entity; null when it is null or of another type.
    static VEK_API Entity* FromObject(Object* object);

    // Runs the state machine (when enabled), then the mesh object's update, unless the
    // machine took the entity out of the world.
    void Update(float seconds) override;
    // Events of unmapped keys (-1) change nothing.
    void ProcessInput(InputData* input) override;
    // Stores id for the named action and returns 1; an unknown action is reported, 0.
    int BindInput(unsigned long id, const char* action) override;
    void Cleanup() override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    ERROR_CODE AddUpdateFunction(const char* name) override;
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    // The translation by viewpoint, then the rotation from the angles placed at the
    // entity's world position.
    MATRIX44& GetViewMatrix() override;

    VEK_API const char* Name() const;
    // The entity keeps a safe reference and does not own the machine.
    VEK_API void SetAIStateMachine(StateMachine* machine);
    VEK_API StateMachine* GetAIStateMachine() const;

    // The rotation from roll, pitch and yaw.
    MATRIX44 Rotation() const;
    float Roll() const { return m_roll; }
    float Pitch() const { return m_pitch; }
    float Yaw() const { return m_yaw; }
    float Speed() const { return m_speed; }
    const VECTOR3& Velocity() const { return m_velocity; }
    int ActionState(ACTION action) const { return m_actionStates[action]; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void setLocalTransform() override;

private:
    static Entity& Self(Object* object) { return *static_cast<Entity*>(object); }
    static void spinRollUpdate(Object* object, float seconds);
    static void spinPitchUpdate(Object* object, float seconds);
    static void spinYawUpdate(Object* object, float seconds);
    static void velocityUpdate(Object* object, float seconds);
    static void testUpdate(Object* object, float seconds);
    void moveBy(const VECTOR3& offset);

    int m_actionIds[ACTION_COUNT] = {};
    int m_actionStates[ACTION_COUNT] = {};
    char m_name[kNameSize] = {};
    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    float m_speed = 0.0f;
    float m_minimumSpeed = 0.0f;
    float m_maxVelocity = 1000.0f;
    float m_acceleration = 100.0f;
    float m_deceleration = 1000.0f;
    int m_accelerating = 0;
    float m_axisDampening = 0.01f;
    VECTOR3 m_viewpoint{0.0f, 0.0f, 0.0f};
    MATRIX44 m_viewMatrix = MATRIX44_IDENTITY;
    TypedPtr<StateMachine> m_aiStateMachine;
    int m_aiEnabled = 1;
};
