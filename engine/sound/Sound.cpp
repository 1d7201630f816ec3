/*
 * Creates and scripts the Sound world object. The type record names Create as its factory.
 * Activate resets the two script flags and registers them as properties. The LoadSound command
 * fills m_sound through the resource cache.
 */
#include "sound/Sound.h"

#include "core/Error.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>
#include "world/SceneNode.h"

ObjectTypeInfo Sound::s_typeInfo{"Sound", &Sound::Create, &IdentifyNever, 0, 0};

Object* Sound::Create() { return new Sound(); }

Sound::Sound() = default;

Sound::~Sound() = default;

void Sound::Cleanup() { Object::Cleanup(); }

void Sound::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    // Set here as well as in the initialisers, so every activation starts from looping 0, threeD 1
    // and no sound.
    m_looping = 0;
    m_threeD = 1;
    m_sound = nullptr;
    // A point volume lets the sound manager's sphere query find the sound by its position alone.
    if (SceneNode* node = GetSceneNode()) node->ObjectNode()->SetVisBoundingType(BOUNDING_POINT);
    addProperty("looping", &m_looping, PROPERTY_BOOL, sizeof m_looping);
    addProperty("threeD", &m_threeD, PROPERTY_BOOL, sizeof m_threeD);
}

ERROR_CODE Sound::executeCommandTree(CommandTree* command)
{
    // Only LoadSound with exactly one value and no assignment is handled here; everything else,
    // property assignments included, goes to Object.
    if (command->IsAssignment() || command->ValueCount() != 1 || !Is(command, "LoadSound"))
        return Object::executeCommandTree(command);
    const VALUE* file = command->Value(0);
    // A non-string argument, as in LoadSound 3, is an invalid-argument error.
    if (file->kind != VALUE_STRING) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "LoadSound");
    // A failed load has reported itself and leaves the sound as it was.
    ResourceManager::LoadSound(file->text, &m_sound);
    return ERROR_NONE;
}
