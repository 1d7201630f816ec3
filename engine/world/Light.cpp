/*
 * Implements the light object. Activate sets the defaults and registers the script-visible
 * properties, and script commands change the light's type and range. Each frame, Update marks the
 * cached world direction stale and NeedsToBeDrawn puts the light on the world's light list. Record
 * packs a light for the renderer and computes the world direction lazily through
 * GetWorldDirection. SelectObjectLights turns the lights the world picks for an object into
 * renderer records.
 */
#include "world/Light.h"

#include "core/Error.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include <vek/Value.h>
#include "world/SceneNode.h"
#include "world/World.h"

ObjectTypeInfo Light::s_typeInfo{"Light", &Light::Create, &IdentifyNever, 0, 0};

Object* Light::Create() { return new Light(); }

void Light::Activate(World* world, Container<Object*>* container, Object* creator)
{
    // Object::Activate clears the property table, so the light's own properties must be added
    // after it.
    Object::Activate(world, container, creator);
    m_type = LIGHT_POINT;
    m_direction = VECTOR3(0.0f, -1.0f, 0.0f);
    m_color = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_coneAngle = 45.0f;
    m_specularFactor = 1.0f;
    m_worldDirectionDirty = 1;
    // The sphere's radius is what Range reads, so it is also what SetRange changes.
    if (SceneNode* node = GetSceneNode()) node->ObjectNode()->SetVisBoundingType(BOUNDING_SPHERE);
    addProperty("direction", &m_direction, PROPERTY_VECTOR3, sizeof m_direction);
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
    addProperty("angle", &m_coneAngle, PROPERTY_FLOAT, sizeof m_coneAngle);
    addProperty("specular_factor", &m_specularFactor, PROPERTY_FLOAT, sizeof m_specularFactor);
}

void Light::Update(float seconds)
{
    Object::Update(seconds);
    // The transform may change every frame, so the cache is invalidated here and recomputed at
    // most once, on the first GetWorldDirection after it.
    m_worldDirectionDirty = 1;
}

void Light::NeedsToBeDrawn()
{
    // Object::NeedsToBeDrawn is not called, so a light goes only on the light list and never on
    // the draw list.
    if (World* world = GetWorld()) world->AddToLightList(this);
}

void Light::Clone(Object* source)
{
    Object::Clone(source);
    // Object::Clone makes the same check, but it returns without telling the caller, so the check
    // is repeated here before the static_cast.
    if (source == nullptr || source->GetTypeInfo() != GetTypeInfo()) return;
    const auto* light = static_cast<const Light*>(source);
    m_type = light->m_type;
    m_direction = light->m_direction;
    m_color = light->m_color;
    m_coneAngle = light->m_coneAngle;
    m_specularFactor = light->m_specularFactor;
    m_worldDirectionDirty = 1;
}

float Light::Range() const
{
    SceneNode* node = GetSceneNode();
    // A light without a scene node has range 0 and lights nothing.
    return node != nullptr ? node->ObjectNode()->GetBoundingVolume().Radius() : 0.0f;
}

const VECTOR3& Light::GetWorldDirection()
{
    if (m_worldDirectionDirty != 0) {
        SceneNode* node = GetSceneNode();
        m_worldDirection = node != nullptr ? m_direction.Rotated(node->GetWorldTransform()) : m_direction;
        m_worldDirectionDirty = 0;
    }
    return m_worldDirection;
}

LightRecord Light::Record()
{
    LightRecord record;
    record.type = m_type;
    record.color = m_color;
    record.specularFactor = m_specularFactor;
    record.coneAngle = m_coneAngle;
    // A directional light's record has no position or range, and its direction is not rotated by
    // the node's transform.
    if (m_type == LIGHT_DIRECTIONAL) {
        record.direction = m_direction;
        return record;
    }
    SceneNode* node = GetSceneNode();
    record.position = node != nullptr ? node->GetWorldPosition() : VECTOR3(0.0f);
    record.range = Range();
    // A point light's record leaves direction at its default.
    if (m_type == LIGHT_SPOT) record.direction = GetWorldDirection();
    return record;
}

ERROR_CODE Light::executeCommandTree(CommandTree* command)
{
    if (command->ValueCount() == 1 && Is(command, "SetType")) {
        const VALUE* value = command->Value(0);
        if (value->kind != VALUE_IDENTIFIER) return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), command->Name());
        // Only the first letter is read, so "Spot" and "S" both give LIGHT_SPOT. A word with any
        // other first letter leaves the type as it was and still reports no error.
        switch (value->text[0]) {
        case 'D': m_type = LIGHT_DIRECTIONAL; break;
        case 'P': m_type = LIGHT_POINT; break;
        case 'S': m_type = LIGHT_SPOT; break;
        default: break;
        }
        return ERROR_NONE;
    }
    if (command->ValueCount() == 1 && Is(command, "SetRange")) {
        const VALUE* value = command->Value(0);
        if (value->kind != VALUE_FLOAT) return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), command->Name());
        // Without a scene node, the range is not stored anywhere.
        if (SceneNode* node = GetSceneNode()) node->SetRadius(value->floatValue);
        return ERROR_NONE;
    }
    return Object::executeCommandTree(command);
}

void SelectObjectLights(Object* object, Renderer* renderer)
{
    if (object == nullptr || renderer == nullptr || !object->HasFlag(REQUIRES_LIGHTING)) return;
    World* world = object->GetWorld();
    // The lights are cleared before the world check, so a lit object with no world is drawn with
    // no lights.
    renderer->ClearObjectLights();
    if (world == nullptr) return;
    Object* chosen[World::kMaxObjectLights] = {};
    const int count = world->ChooseLights(object, renderer->FreeLightSlots(), chosen);
    // Only lights are ever on the light list.
    for (int i = 0; i < count; ++i) renderer->AddLight(static_cast<Light*>(chosen[i])->Record());
}
