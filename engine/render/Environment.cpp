/*
 * Scene lighting that scripts set up: directional lights aimed from a position toward the origin,
 * plus ambient light and linear fog exposed as properties. Environment owns its lights, updates
 * them, and in Apply loads ambient light, lights and fog into a Renderer until the renderer's
 * light slots run out. Command trees add lights, clear the environment or aim a light, and pass
 * every other command to BaseClass.
 */
#include "render/Environment.h"

#include "core/Error.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include <vek/Value.h>

#include <cmath>
#include <cstring>

// --- InfiniteLightSource --------------------------------------------------------------------

InfiniteLightSource::InfiniteLightSource()
{
    m_light.type = LIGHT_DIRECTIONAL;
    m_light.direction = VECTOR3(1.0f, 1.0f, 1.0f);
    m_light.color = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_light.specularFactor = 1.0f;
    // Only colour and specular factor are script properties; the direction changes only through
    // SetPosition.
    addProperty("color", &m_light.color, PROPERTY_VECTOR4, sizeof(m_light.color));
    addProperty("specular_factor", &m_light.specularFactor, PROPERTY_FLOAT, sizeof(m_light.specularFactor));
}

void InfiniteLightSource::Update(float) {}

ERROR_CODE InfiniteLightSource::SetPosition(const VECTOR3& position)
{
    const float length = position.Length();
    // A zero position has no direction towards the origin; it would become NaN.
    if (!(length > 0.0f) || !std::isfinite(length))
        return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), "SetPosition");
    // Negated so the light points from the position toward the origin; position (0, 10, 0) gives
    // direction (0, -1, 0).
    VECTOR3 direction = position * -1.0f;
    direction.Normalize();
    m_light.direction = direction;
    return ERROR_NONE;
}

ERROR_CODE InfiniteLightSource::executeCommandTree(CommandTree* command)
{
    if (Is(command, "SetPosition") && command->ValueCount() == 1) {
        const VALUE* value = command->Value(0);
        // A value that is not a vector is refused, with the command's name in the error.
        if (value->kind != VALUE_VECTOR) return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), command->Name());
        return SetPosition(value->vector.XYZ());
    }
    // Other commands, and SetPosition with any other value count, go to the base class.
    return BaseClass::executeCommandTree(command);
}

// --- Environment ----------------------------------------------------------------------------

Environment::Environment()
{
    setInitialValues();
    addProperty("ambient_light", &m_ambientLight, PROPERTY_VECTOR4, sizeof(m_ambientLight));
    addProperty("fog_enabled", &m_fogEnabled, PROPERTY_BOOL, sizeof(m_fogEnabled));
    addProperty("fog_color", &m_fogColor, PROPERTY_VECTOR4, sizeof(m_fogColor));
    addProperty("fog_start", &m_fogStart, PROPERTY_FLOAT, sizeof(m_fogStart));
    addProperty("fog_end", &m_fogEnd, PROPERTY_FLOAT, sizeof(m_fogEnd));
}

void Environment::setInitialValues()
{
    m_ambientLight = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_fogEnabled = 0;
    m_fogColor = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_fogStart = 1.0f;
    m_fogEnd = 100.0f;
}

void Environment::Clear()
{
    m_lights.clear();
    setInitialValues();
    // Clearing also re-arms the too-many-lights report.
    m_reportedTooManyLights = 0;
}

InfiniteLightSource* Environment::AddInfiniteLightSource()
{
    m_lights.push_back(std::make_unique<InfiniteLightSource>());
    // A new light re-arms the report so that Apply can warn again.
    m_reportedTooManyLights = 0;
    return m_lights.back().get();
}

void Environment::Update(float seconds)
{
    for (const std::unique_ptr<InfiniteLightSource>& light : m_lights) light->Update(seconds);
}

void Environment::Apply(Renderer* renderer)
{
    renderer->SetAmbientLight(m_ambientLight);
    // Cleared on every call so that the renderer's slots fill from the first light on.
    renderer->ClearLights();
    for (const std::unique_ptr<InfiniteLightSource>& light : m_lights) {
        // The lightmap uses every light; a device gets the first four.
        if (renderer->UsedLightSlots() >= LIGHT_SLOT_COUNT) {
            // Reported only once; the flag stays set across frames until Clear or
            // AddInfiniteLightSource resets it.
            if (m_reportedTooManyLights == 0) BaseError(ERROR_FAILED, "too many lights");
            m_reportedTooManyLights = 1;
            break;
        }
        renderer->AddEnvironmentLight(light->Record());
    }
    renderer->SetFogEnabled(m_fogEnabled);
    // Fog colour and range are sent only while fog is on.
    if (m_fogEnabled != 0) renderer->SetFog(m_fogColor, m_fogStart, m_fogEnd);
}

ERROR_CODE Environment::executeCommandTree(CommandTree* command)
{
    if (command->ValueCount() == 0 && Is(command, "AddInfiniteLightSource")) {
        // The command's children are run on the new light, so it can be set up where it is added.
        AddInfiniteLightSource()->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (command->ValueCount() == 0 && Is(command, "Clear")) {
        Clear();
        return ERROR_NONE;
    }
    return BaseClass::executeCommandTree(command);
}
