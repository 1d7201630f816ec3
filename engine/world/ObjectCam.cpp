/*
 * Implements the camera object that orbits a host. Activate resets every angle, rate and limit for
 * a new pooled life and registers them as script properties. BindInput fills an
 * action-to-identifier table shared by all object cameras, and ProcessInput matches incoming
 * events against it: mouse motion changes yaw and pitch at once, while held keys only set rates.
 * Update applies those rates, places the node behind the host, and then calls Object::Update,
 * which rebuilds the rotation through setLocalTransform when a change marked it pending.
 */
#include "world/ObjectCam.h"

#include "core/Error.h"
#include "platform/InputData.h"
#include "script/CommandTree.h"
#include "world/BoundingVolume.h"
#include "world/InputActions.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Indexed by ACTION, so the order must follow the enum: BindInput stores into the slot that
// FindInputAction returns for a name.
constexpr const char* kActionNames[ObjectCam::ACTION_COUNT] = {
    "RPY", "MoveForward", "MoveBackward", "YawLeft", "YawRight", "PitchUp", "PitchDown",
};

// Rates below this are at rest.
constexpr float kRestingRate = 0.00001f;

// The identifiers bound to the actions, shared by every object camera.
int g_actionIds[ObjectCam::ACTION_COUNT] = {};


// If low exceeds high, high wins, so Clamp(5, 4, 3) gives 3.
float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

// While held, the rate; once let go, 0.
float HeldRate(const InputData& input, float rate) { return input.state != 0 ? rate : 0.0f; }

} // namespace

// AllowObjectType later writes this record's index and type bit for the world that allows it.
ObjectTypeInfo ObjectCam::s_typeInfo{"ObjectCam", &ObjectCam::Create, &ObjectCam::IdentifyObject, 0, 0};

Object* ObjectCam::Create() { return new ObjectCam(); }

// Any value matches, so a search by this type returns the first live camera in its list, which is
// the most recently added one unless it has been moved.
int ObjectCam::IdentifyObject(Object* /*object*/, VALUE* /*value*/) { return 1; }

void ObjectCam::ResetBindings() { std::fill(std::begin(g_actionIds), std::end(g_actionIds), 0); }

// A pooled camera keeps its old fields between lives, so each one is reset here rather than only
// in the constructor.
void ObjectCam::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    m_host.ClearPtr();
    m_zoomRate = m_yawRate = m_pitchRate = 0.0f;
    m_pitch = m_yaw = 0.0f;
    m_viewDistance = 0.0f;
    // With this dampening, 100 units of mouse motion change an angle by 1.
    m_axisDampening = 0.01f;
    m_zoomSpeed = 5.0f;
    m_yawSpeed = 0.1f;
    m_pitchSpeed = 0.1f;
    m_minView = 0.0f;
    // Limits of ±1e38 leave distance and angles effectively unbounded until a script sets them.
    m_maxView = 1e38f;
    m_minYaw = m_minPitch = -1e38f;
    m_maxYaw = m_maxPitch = 1e38f;
    m_offset = VECTOR3_ZERO;
    // A camera made outside a world has no node, so this step is skipped for it.
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_NEVER);
    addProperty("axis_dampening", &m_axisDampening, PROPERTY_FLOAT, sizeof m_axisDampening);
    addProperty("min_view", &m_minView, PROPERTY_FLOAT, sizeof m_minView);
    addProperty("max_view", &m_maxView, PROPERTY_FLOAT, sizeof m_maxView);
    addProperty("min_pitch", &m_minPitch, PROPERTY_FLOAT, sizeof m_minPitch);
    addProperty("max_pitch", &m_maxPitch, PROPERTY_FLOAT, sizeof m_maxPitch);
    addProperty("min_yaw", &m_minYaw, PROPERTY_FLOAT, sizeof m_minYaw);
    addProperty("max_yaw", &m_maxYaw, PROPERTY_FLOAT, sizeof m_maxYaw);
    addProperty("yaw", &m_yaw, PROPERTY_FLOAT, sizeof m_yaw);
    addProperty("pitch", &m_pitch, PROPERTY_FLOAT, sizeof m_pitch);
    addProperty("view_dist", &m_viewDistance, PROPERTY_FLOAT, sizeof m_viewDistance);
    addProperty("zoom_speed", &m_zoomSpeed, PROPERTY_FLOAT, sizeof m_zoomSpeed);
    addProperty("yaw_speed", &m_yawSpeed, PROPERTY_FLOAT, sizeof m_yawSpeed);
    addProperty("pitch_speed", &m_pitchSpeed, PROPERTY_FLOAT, sizeof m_pitchSpeed);
    addProperty("offset", &m_offset, PROPERTY_VECTOR3, sizeof m_offset);
}

// The angles are negated, so a yaw of 0.5 builds a rotation with yaw -0.5.
MATRIX44 ObjectCam::Rotation() const { return YawPitchRollMatrix(-m_yaw, -m_pitch, 0.0f); }

void ObjectCam::SetHostObject(Object* host)
{
    // A null host is ignored and the previous host stays.
    if (host == nullptr) return;
    m_host.SetPtr(host);
    setPendingLocalTransform();
}

int ObjectCam::BindInput(unsigned long id, const char* action)
{
    const int slot = FindInputAction(kActionNames, action);
    if (slot < 0) return 0;
    // Shared by every object camera, so binding the same action again replaces the identifier for
    // all of them.
    g_actionIds[slot] = static_cast<int>(id);
    return 1;
}

void ObjectCam::ProcessInput(InputData* input)
{
    if (input->id == INPUT_UNMAPPED) return;
    const int id = input->id;
    // If two actions share one identifier, only the first in this chain reacts.
    if (id == g_actionIds[ACTION_RPY]) {
        // Motion is subtracted and clamped at once: motion.x of 20 with dampening 0.01 lowers yaw
        // by 0.2.
        m_pitch -= input->motion.y * m_axisDampening;
        m_yaw -= input->motion.x * m_axisDampening;
        clampAngles();
        setPendingLocalTransform();
    } else if (id == g_actionIds[ACTION_MOVE_FORWARD]) {
        // Forward gives a negative rate, which shortens the view distance. Releasing the key sets
        // the rate to 0, which stops the zoom.
        m_zoomRate = HeldRate(*input, -m_zoomSpeed);
    } else if (id == g_actionIds[ACTION_MOVE_BACKWARD]) {
        m_zoomRate = HeldRate(*input, m_zoomSpeed);
    } else if (id == g_actionIds[ACTION_YAW_LEFT]) {
        m_yawRate = HeldRate(*input, -m_yawSpeed);
    } else if (id == g_actionIds[ACTION_YAW_RIGHT]) {
        m_yawRate = HeldRate(*input, m_yawSpeed);
    } else if (id == g_actionIds[ACTION_PITCH_UP]) {
        m_pitchRate = HeldRate(*input, m_pitchSpeed);
    } else if (id == g_actionIds[ACTION_PITCH_DOWN]) {
        m_pitchRate = HeldRate(*input, -m_pitchSpeed);
    }
}

void ObjectCam::clampAngles()
{
    m_pitch = Clamp(m_pitch, m_minPitch, m_maxPitch);
    m_yaw = Clamp(m_yaw, m_minYaw, m_maxYaw);
}

void ObjectCam::updateCameraPosition(float seconds)
{
    // Rates at or below kRestingRate are skipped, so no transform is rebuilt while at rest. For
    // example, distance 10 with rate -5 over 0.1 seconds becomes 9.5, kept within min_view and
    // max_view.
    if (std::fabs(m_zoomRate) > kRestingRate) {
        m_viewDistance = Clamp(m_viewDistance + seconds * m_zoomRate, m_minView, m_maxView);
        setPendingLocalTransform();
    }
    if (std::fabs(m_yawRate) > kRestingRate) {
        m_yaw = Clamp(m_yaw + seconds * m_yawRate, m_minYaw, m_maxYaw);
        setPendingLocalTransform();
    }
    if (std::fabs(m_pitchRate) > kRestingRate) {
        m_pitch = Clamp(m_pitch + seconds * m_pitchRate, m_minPitch, m_maxPitch);
        setPendingLocalTransform();
    }
}

void ObjectCam::Update(float seconds)
{
    updateCameraPosition(seconds);
    // Without a host, or with a host that has no node, the camera keeps its last position.
    Object* host = m_host.Ptr();
    SceneNode* node = GetSceneNode();
    if (host != nullptr && node != nullptr && host->GetSceneNode() != nullptr) {
        // The camera sits view_dist along its own -Z axis from the target, so its +Z axis faces
        // the host's position plus offset.
        const VECTOR3 behind = VECTOR3(0.0f, 0.0f, -m_viewDistance).Rotated(Rotation());
        // Placed before Object::Update, so that call applies the pending rotation and files the
        // node in its octree cell with this frame's position.
        node->SetLocalPosition(host->GetSceneNode()->GetWorldPosition() + m_offset + behind);
    }
    Object::Update(seconds);
}

void ObjectCam::setLocalTransform()
{
    if (SceneNode* node = GetSceneNode()) node->SetLocalTransform(Rotation());
}

ERROR_CODE ObjectCam::executeCommandTree(CommandTree* command)
{
    // The first value names the host's type and the second is passed to that type's identify.
    // Assignments and other argument counts fall through to Object.
    if (!command->IsAssignment() && command->ValueCount() == 2 && Is(command, "SetHostObject")) {
        World* world = World::Get();
        Object* host = world != nullptr ? world->Repository().FindObjectOfType(command->Value(0)->text, command->Value(1))
                                        : nullptr;
        // On failure the previous host is kept.
        if (host == nullptr) return BaseError(ERROR_FAILED, "ObjectCam::SetHostObject could not get object");
        SetHostObject(host);
        return ERROR_NONE;
    }
    return Object::executeCommandTree(command);
}
