/*
 * Gives a mesh object a name, bindable input actions, a roll-pitch-yaw orientation, named update
 * functions and an optional AI state machine. Activate resets all of this and registers the script
 * properties. BindInput maps input ids to action slots; ProcessInput then either turns the angles
 * at once (RPY) or records which actions are held, and VELOCITY_UPDATE reads those states to move
 * the scene node. GetViewMatrix rebuilds the eye from the angles, the node's world position and
 * viewpoint each time it is called.
 */
#include "world/Entity.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/InputData.h"
#include "script/CommandTree.h"
#include <vek/Value.h>
#include "world/BoundingVolume.h"
#include "world/InputActions.h"
#include "world/SceneNode.h"
#include "world/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Indexed like the ACTION enum: the index FindInputAction returns is used directly as the action
// slot.
constexpr const char* kActionNames[Entity::ACTION_COUNT] = {
    "RPY", "MoveForward", "MoveBackward", "StrafeLeft", "StrafeRight", "StrafeUp", "StrafeDown",
};

// The direction each movement action adds while held, in the entity's own frame.
constexpr VECTOR3 kActionAxes[Entity::ACTION_COUNT] = {
    {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f},
};

constexpr const char* kDefaultName = "Nameless";
// Directions shorter than this do not move the entity.
constexpr float kRestingLength = 0.00001f;
constexpr float kGravity = 9.81f;
// Gravity is scaled by the body's bounding radius times this value, so larger bodies fall faster.
constexpr float kFallScale = 100.0f;
// Drag coefficient k in the implicit drag step of testUpdate.
constexpr float kDragFactor = 3.0f;
// Size of the sideways offset that SPIN_PITCH_UPDATE adds on each call.
constexpr float kSpinPitchSwing = 10.0f;

struct NamedUpdate {
    const char* name;
    UpdateFunction function;
};

} // namespace

ObjectTypeInfo Entity::s_typeInfo{"Entity", &Entity::Create, &Entity::IdentifyObject, 0, 0};

Object* Entity::Create() { return new Entity(); }

Entity::~Entity() { m_aiStateMachine.ClearPtr(); }

int Entity::IdentifyObject(Object* object, VALUE* value)
{
    if (object == nullptr || value == nullptr || value->kind != VALUE_STRING) return 0;
    return std::strcmp(static_cast<Entity*>(object)->m_name, value->text) == 0 ? 1 : 0;
}

Entity* Entity::FromObject(Object* object)
{
    // Compares the exact type info, so an object whose GetTypeInfo returns any other info gives
    // null, even when it derives from Entity.
    if (object == nullptr || object->GetTypeInfo() != &s_typeInfo) return nullptr;
    return static_cast<Entity*>(object);
}

void Entity::Activate(World* world, Container<Object*>* container, Object* creator)
{
    MeshObject::Activate(world, container, creator);
    // With every slot unmapped, no input id matches any action until BindInput stores one.
    std::fill(std::begin(m_actionIds), std::end(m_actionIds), INPUT_UNMAPPED);
    std::fill(std::begin(m_actionStates), std::end(m_actionStates), 0);
    // Each activation brings back the same defaults as the member initialisers, starting with the
    // name. The properties are added after the base class's Activate.
    CopyText(m_name, kDefaultName);
    m_roll = m_pitch = m_yaw = 0.0f;
    m_viewMatrix = MATRIX44_IDENTITY;
    m_velocity = VECTOR3_ZERO;
    m_viewpoint = VECTOR3_ZERO;
    m_speed = 0.0f;
    m_minimumSpeed = 0.0f;
    m_maxVelocity = 1000.0f;
    m_acceleration = 100.0f;
    m_deceleration = 1000.0f;
    m_accelerating = 0;
    m_axisDampening = 0.01f;
    m_aiStateMachine.ClearPtr();
    m_aiEnabled = 1;
    addProperty("name", m_name, PROPERTY_STRING, sizeof m_name);
    addProperty("max_velocity", &m_maxVelocity, PROPERTY_FLOAT, sizeof m_maxVelocity);
    addProperty("axis_dampening", &m_axisDampening, PROPERTY_FLOAT, sizeof m_axisDampening);
    addProperty("viewpoint", &m_viewpoint, PROPERTY_VECTOR3, sizeof m_viewpoint);
    addProperty("velocity", &m_velocity, PROPERTY_VECTOR3, sizeof m_velocity);
    addProperty("ai_enabled", &m_aiEnabled, PROPERTY_BOOL, sizeof m_aiEnabled);
}

void Entity::Cleanup()
{
    m_aiStateMachine.ClearPtr();
    MeshObject::Cleanup();
    // m_name is still intact after the base cleanup, so the log shows the name that was set last.
    Vek::Log::Message(Vek::LOG_MEDIUM, "removed %s '%s'\n", ClassName(), m_name);
}

const char* Entity::Name() const { return m_name; }

void Entity::SetAIStateMachine(StateMachine* machine) { m_aiStateMachine.SetPtr(machine); }

StateMachine* Entity::GetAIStateMachine() const { return m_aiStateMachine.Ptr(); }

MATRIX44 Entity::Rotation() const { return YawPitchRollMatrix(m_yaw, m_pitch, m_roll); }

void Entity::Update(float seconds)
{
    StateMachine* machine = m_aiStateMachine.Ptr();
    if (m_aiEnabled != 0 && machine != nullptr) {
        // The entry is taken before the machine runs. A different entry afterwards means the
        // machine removed this entity, so the mesh update is skipped.
        const Container<Object*>* entry = PoolEntry();
        machine->Update(seconds);
        if (PoolEntry() != entry) return;  // the machine took this entity out of the world
    }
    MeshObject::Update(seconds);
}

int Entity::BindInput(unsigned long id, const char* action)
{
    const int slot = FindInputAction(kActionNames, action);
    if (slot < 0) {
        BaseError(ERROR_FAILED, "unknown input binding: '%s' for %s", OrEmpty(action), ClassName());
        return 0;
    }
    // Binding the same id to a second action leaves the first slot bound too. ProcessInput then
    // updates only the lower slot.
    m_actionIds[slot] = static_cast<int>(id);
    return 1;
}

void Entity::ProcessInput(InputData* input)
{
    if (input == nullptr || input->id == INPUT_UNMAPPED) return;
    // RPY is checked first and returns at once, so its id never sets a held state.
    if (input->id == m_actionIds[ACTION_RPY]) {
        // Motion is scaled by axis_dampening: with 0.01, a motion of 100 on x raises the yaw by 1.
        m_roll += input->motion.z * m_axisDampening;
        m_pitch += input->motion.y * m_axisDampening;
        m_yaw += input->motion.x * m_axisDampening;
        setPendingLocalTransform();
        return;
    }
    for (int slot = 0; slot < ACTION_COUNT; ++slot) {
        if (m_actionIds[slot] != input->id) continue;
        // The state is stored as given; VELOCITY_UPDATE treats any nonzero state as held.
        m_actionStates[slot] = input->state;
        return;
    }
}

ERROR_CODE Entity::AddUpdateFunction(const char* name)
{
    static constexpr NamedUpdate kUpdates[] = {
        {"SPIN_ROLL_UPDATE", &Entity::spinRollUpdate}, {"SPIN_PITCH_UPDATE", &Entity::spinPitchUpdate},
        {"SPIN_YAW_UPDATE", &Entity::spinYawUpdate},   {"VELOCITY_UPDATE", &Entity::velocityUpdate},
        {"TEST_UPDATE", &Entity::testUpdate},
    };
    for (const NamedUpdate& update : kUpdates) {
        // A null name matches no entry and falls through to MeshObject::AddUpdateFunction, as an
        // unknown name does.
        if (name == nullptr || std::strcmp(name, update.name) != 0) continue;
        appendUpdateFunction(update.function);
        return ERROR_NONE;
    }
    return MeshObject::AddUpdateFunction(name);
}

MATRIX44& Entity::GetViewMatrix()
{
    // The rotation gets the node's world position in its translation row (the origin without a
    // node). The viewpoint translation comes first, so viewpoint is measured in the entity's own
    // frame: (0, 2, 0) puts the eye 2 units along the entity's turned up axis.
    MATRIX44 placement = Rotation();
    SceneNode* node = GetSceneNode();
    const VECTOR3 position = node != nullptr ? node->GetWorldPosition() : VECTOR3_ZERO;
    placement.m[3][0] = position.x;
    placement.m[3][1] = position.y;
    placement.m[3][2] = position.z;
    m_viewMatrix = TranslationMatrix(m_viewpoint) * placement;
    return m_viewMatrix;
}

void Entity::setLocalTransform()
{
    if (SceneNode* node = GetSceneNode()) node->SetLocalTransform(Rotation());
}

void Entity::moveBy(const VECTOR3& offset)
{
    if (SceneNode* node = GetSceneNode()) node->SetLocalPosition(node->GetLocalPosition() + offset);
}

// --- Update functions -----------------------------------------------------------------------

void Entity::spinRollUpdate(Object* object, float seconds)
{
    // The angle grows by exactly the frame time, one unit per second.
    Self(object).m_roll += seconds;
    Self(object).setPendingLocalTransform();
}

void Entity::spinYawUpdate(Object* object, float seconds)
{
    Self(object).m_yaw += seconds;
    Self(object).setPendingLocalTransform();
}

void Entity::spinPitchUpdate(Object* object, float seconds)
{
    Entity& entity = Self(object);
    entity.m_pitch += seconds;
    entity.setPendingLocalTransform();
    // The offset is added to the current position on every call and never replaces it. At pitch
    // 0.1 a call moves the node about 1.0 along local x.
    entity.moveBy(VECTOR3(kSpinPitchSwing * std::sin(entity.m_pitch), 0.0f, 0.0f));
}

void Entity::velocityUpdate(Object* object, float /*seconds*/)
{
    Entity& entity = Self(object);
    // Velocity is rebuilt from the held actions on every call. Opposite actions cancel to a zero
    // vector but still count as accelerating.
    entity.m_accelerating = 0;
    entity.m_velocity = VECTOR3_ZERO;
    for (int slot = ACTION_MOVE_FORWARD; slot < ACTION_COUNT; ++slot) {
        if (entity.m_actionStates[slot] == 0) continue;
        entity.m_velocity += kActionAxes[slot];
        entity.m_accelerating = 1;
    }
    // Fixed steps, whatever the frame time: with acceleration 100 and step 0.03, speed rises by 3
    // per call up to max_velocity. Released, it falls by 30 per call to the minimum.
    if (entity.m_accelerating != 0)
        entity.m_speed = std::min(entity.m_speed + entity.m_acceleration * kVelocityStep, entity.m_maxVelocity);
    else
        entity.m_speed = std::max(entity.m_speed - entity.m_deceleration * kVelocityStep, entity.m_minimumSpeed);
    // A zero direction, for example from opposite actions, is never normalised and moves nothing,
    // even while speed keeps rising.
    if (entity.m_velocity.Length() <= kRestingLength) return;
    entity.m_velocity.Normalize();
    // The unit direction is turned by the entity's angles, so MoveForward follows the yaw.
    entity.m_velocity = entity.m_velocity.Rotated(entity.Rotation());
    // Each call moves by 0.03 times the speed, so the distance covered depends on how often the
    // function runs, not on seconds.
    entity.moveBy(entity.m_velocity * (kVelocityStep * entity.m_speed));
}

// A falling body under gravity scaled by its size, with drag proportional to the square of
// its speed. The drag is integrated implicitly (v / (1 + k|v|dt)), which slows the body
// without ever turning it round, however long the step.
void Entity::testUpdate(Object* object, float seconds)
{
    Entity& entity = Self(object);
    SceneNode* node = entity.GetSceneNode();
    if (node == nullptr) return;
    const float radius = node->GetBoundingVolume().Radius();
    // With radius 1 and a step of 0.01 s, the downward velocity grows by 9.81.
    entity.m_velocity += VECTOR3(0.0f, -kGravity, 0.0f) * (radius * kFallScale * seconds);
    const float speed = entity.m_velocity.Length();
    // At speed 10 and 0.01 s the divisor is 1.3, so the velocity keeps its direction and only
    // loses speed.
    if (speed > kRestingLength) entity.m_velocity /= 1.0f + kDragFactor * speed * seconds;
    VECTOR3 position = node->GetLocalPosition() + entity.m_velocity * seconds;
    // The floor is local y equal to the radius, which stops the bounding sphere at the local y = 0
    // plane and stops all motion, sideways included.
    if (position.y <= radius) {
        entity.m_velocity = VECTOR3_ZERO;
        position.y = radius;
    }
    node->SetLocalPosition(position);
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE Entity::executeCommandTree(CommandTree* command)
{
    // Only a bare AIStateMachine block, with no values and not an assignment, runs on the machine.
    // Anything else goes to MeshObject.
    if (!command->IsAssignment() && command->ValueCount() == 0 && Is(command, "AIStateMachine")) {
        StateMachine* machine = m_aiStateMachine.Ptr();
        if (machine == nullptr) return BaseError(ERROR_FAILED, "entity has no ai");
        machine->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    return MeshObject::executeCommandTree(command);
}
