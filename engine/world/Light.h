#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "render/LightRecord.h"
#include "world/Object.h"

class Renderer;

// A local light in the world: point (the default), spot or directional. The range of a
// point or spot light is the radius of its scene node's bounding sphere; a light of range 0
// or less lights nothing. Each frame a light that is drawn joins the world's light list,
// from which the world picks the lights of every lit object.
class Light : public Object {
public:
    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    // Object activation, then point type, direction (0, -1, 0), white, a 45 degree cone, a
    // specular factor of 1 and a bounding sphere.
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    // Object::Update, then the world direction is recomputed on its next use.
    void Update(float seconds) override;
    // Joins the world's light list for this frame.
    void NeedsToBeDrawn() override;
    void Clone(Object* source) override;

    LIGHT_TYPE Type() const { return m_type; }
    float Range() const;
    // The direction turned into world space by the light's world transform.
    const VECTOR3& GetWorldDirection();
    // What the renderer loads: directional lights their direction as set, point and spot
    // lights their world position (and spot lights their world direction).
    LightRecord Record();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    LIGHT_TYPE m_type = LIGHT_POINT;
    VECTOR3 m_direction{0.0f, -1.0f, 0.0f};
    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    VECTOR3 m_worldDirection{0.0f, -1.0f, 0.0f};
    float m_coneAngle = 45.0f;
    float m_specularFactor = 1.0f;
    int m_worldDirectionDirty = 1;
};

// The light selection for one object just before it submits its geometry: nothing without
// REQUIRES_LIGHTING; otherwise the object's previous lights are switched off and the lights
// the world chooses for it are switched on, in choice order.
void SelectObjectLights(Object* object, Renderer* renderer);
