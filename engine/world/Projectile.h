#pragma once

#include <vek/Vector3.h>
#include "world/CollisionInfo.h"
#include "world/Object.h"

class SceneNode;

// The world object "Projectile": it flies in a straight line along its forward axis (the third
// row of its world transform, so a scaled projectile flies faster) at `speed` units per
// second, tests the segment each frame covers against the world's collidable objects, and on
// a hit damages the object hit, stops at the hit point and raises "IMPACT", or
// "TERRAIN_IMPACT" when it hit terrain. Host variable 0 then holds the impact point and host
// variable 1 the reflected direction (straight up from terrain, back along the flight from
// anything else). It draws nothing itself: it looks like the child objects a script adds.
//
// Rules:
// - The flight is in world space: a projectile fired as the child of its shooter leaves the
//   shooter's group at its first update, keeping its place and orientation, so that neither
//   the shooter's later moves nor the shooter's removal carry it along.
// - Its own subtree (the children that make its look) is never hit by its line test; while
//   `ignore_creator` is above 0 its creator is not either, and it counts down by the frame
//   time.
// - A step whose end is not finite (infinite or NaN speed or frame time) neither tests nor
//   moves.
// - A hit neither removes nor stops the projectile; scripts do that from their handlers.
//
// Script properties: mass, speed, ignore_creator, impact_damage (floats, 0 by default).
class Projectile : public Object {
public:
    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

    void Update(float seconds) override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    // Copies speed, damage, mass, the countdown and the direction from another projectile.
    void Clone(Object* source) override;

    // Damages the object hit, moves to the hit point, sets host variables 0 and 1 and raises
    // the impact event; stops as soon as the damage has taken this projectile out of the world.
    virtual void HandleImpact(const CollisionInfo* hit);

    float Speed() const { return m_speed; }
    float Mass() const { return m_mass; }
    float IgnoreCreator() const { return m_ignoreCreator; }
    float ImpactDamage() const { return m_impactDamage; }
    const VECTOR3& Direction() const { return m_direction; }
    const VECTOR3& PreviousPosition() const { return m_previousPosition; }

private:
    void fly(float seconds, SceneNode& node, World& world);
    void keepInWorldSpace(SceneNode& node, World& world);

    VECTOR3 m_previousPosition{0.0f, 0.0f, 0.0f};
    float m_mass = 0.0f;
    float m_speed = 0.0f;
    VECTOR3 m_direction{0.0f, 0.0f, 1.0f};
    float m_ignoreCreator = 0.0f;
    float m_impactDamage = 0.0f;
};
