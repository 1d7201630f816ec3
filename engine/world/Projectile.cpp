/*
 * Moves a projectile object each update by speed times frame time, from its world position along
 * its transformed forward axis. It line-tests that segment against the world, then either moves to
 * the segment's end or hands the hit to HandleImpact. Update remembers the object's pool entry
 * before flying and skips Object::Update when the flight has taken the object out; HandleImpact
 * makes the same check after dealing damage. Activate resets every field and registers the four
 * script properties on them; Clone copies them only from another projectile.
 */
#include "world/Projectile.h"

#include "script/EngineServices.h"
#include "world/BoundingVolume.h"
#include "world/CollisionTestInfo.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <cmath>

namespace {

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void SetHostVector(int index, const VECTOR3& value)
{
    if (EngineServices* engine = EngineServices::Instance()) engine->SetVariableVector3(index, value);
}

} // namespace

ObjectTypeInfo Projectile::s_typeInfo{"Projectile", &Projectile::Create, &IdentifyNever, 0, 0};

Object* Projectile::Create() { return new Projectile(); }

void Projectile::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    m_ignoreCreator = 0.0f;
    m_previousPosition = VECTOR3_ZERO;
    m_mass = 0.0f;
    m_speed = 0.0f;
    m_direction = VECTOR3_Z_AXIS;
    m_impactDamage = 0.0f;
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_POINT);
    addProperty("mass", &m_mass, PROPERTY_FLOAT, sizeof m_mass);
    addProperty("speed", &m_speed, PROPERTY_FLOAT, sizeof m_speed);
    addProperty("ignore_creator", &m_ignoreCreator, PROPERTY_FLOAT, sizeof m_ignoreCreator);
    addProperty("impact_damage", &m_impactDamage, PROPERTY_FLOAT, sizeof m_impactDamage);
}

void Projectile::Clone(Object* source)
{
    // A source of another type is ignored entirely, including the base-class copy.
    if (source == nullptr || source->GetTypeInfo() != &s_typeInfo) return;
    const auto& other = *static_cast<const Projectile*>(source);
    m_ignoreCreator = other.m_ignoreCreator;
    m_mass = other.m_mass;
    m_speed = other.m_speed;
    m_direction = other.m_direction;
    m_impactDamage = other.m_impactDamage;
    Object::Clone(source);
}

void Projectile::Update(float seconds)
{
    SceneNode* node = GetSceneNode();
    World* world = GetWorld();
    if (node != nullptr && world != nullptr) {
        const Container<Object*>* entry = PoolEntry();
        fly(seconds, *node, *world);
        if (PoolEntry() != entry) return;  // the impact took this projectile out of the world
    }
    Object::Update(seconds);
}

void Projectile::fly(float seconds, SceneNode& node, World& world)
{
    keepInWorldSpace(node, world);
    m_previousPosition = node.GetWorldPosition();
    m_direction = VECTOR3_Z_AXIS.Rotated(node.GetWorldTransform());
    // Example: at speed 10 and 0.02 seconds the step is 0.2 times m_direction, which is longer
    // than one unit when the transform is scaled.
    const VECTOR3 next = m_previousPosition + (m_direction * m_speed) * seconds;

    CollisionTestInfo test;
    test.start = m_previousPosition;
    test.end = next;
    test.ignoreNode = &node;
    if (m_ignoreCreator > 0.0f) {
        // The countdown runs before the finiteness check, so it still drops on a step that is then
        // skipped.
        m_ignoreCreator -= seconds;
        test.ignore1 = Creator();
    }
    if (!IsFinite(next)) return;

    CollisionInfo hit;
    // TestLine returns 0 for no hit; hit is only meaningful otherwise.
    if (world.TestLine(test, &hit) == 0) SetPosition(next);
    else HandleImpact(&hit);
}

// A child of another object would take the world-space flight as a position relative to
// that object: the projectile leaves its parent's group once, where it is.
void Projectile::keepInWorldSpace(SceneNode& node, World& world)
{
    const SceneNode* parent = node.Parent();
    // A node directly under a cell, or with no parent, already sits in world space.
    if (parent == nullptr || parent->Kind() == NODE_CELL) return;
    node.MoveToCell(&world.Root());
    // MoveToCell keeps the node's world transform unchanged, so the object is given the same
    // transform it already had in world terms.
    SetTransform(node.GetWorldTransform());
}

void Projectile::HandleImpact(const CollisionInfo* hit)
{
    // Everything the hit refers to is read before the damage, which may remove any of it.
    Object* hitObject = hit->node != nullptr ? hit->node->Owner() : nullptr;
    const VECTOR3 point = hit->point;
    const bool terrain = hitObject != nullptr && hitObject->Classification() == CLASSIFICATION_TERRAIN;
    // The pool entry is kept so that, after the damage, removal of this projectile itself can be
    // detected.
    const Container<Object*>* entry = PoolEntry();
    if (hitObject != nullptr) {
        hitObject->TakeDamage(m_impactDamage, Creator());
        // Without a scene node there is nowhere to place the projectile or read its position, so
        // nothing below may run.
        if (PoolEntry() != entry || GetSceneNode() == nullptr) return;
    }

    SetPosition(point);
    SetHostVector(0, GetSceneNode()->GetWorldPosition());
    if (terrain) {
        SetHostVector(1, VECTOR3_Y_AXIS);
        EventOccured("TERRAIN_IMPACT");
    } else {
        SetHostVector(1, m_direction * -1.0f);
        EventOccured("IMPACT");
    }
}
