#include "world/BuiltinObjectTypes.h"

#include "assets/MeshObject.h"
#include "core/Error.h"
#include "sound/Sound.h"
#include "terrain/TerrainObject.h"
#include "terrain/WaterObject.h"
#include "world/Light.h"
#include "world/Object.h"
#include "world/ObjectCam.h"
#include "world/ObjectTypeInfo.h"
#include "world/ObjectTypeRegistry.h"

namespace {

// The classes that later parts of the engine add. Each stands in with a factory that says
// the type is not available; its record is replaced by the class's own when it arrives.
enum PendingType : int {
    PENDING_ENTITY,
    PENDING_PROJECTILE,
    PENDING_PARTICLES,
    PENDING_ATMOSPHERIC_PARTICLES,
    PENDING_STARFIELD,
    PENDING_SOUND,
    PENDING_BILLBOARD,
    PENDING_CORONA,
    PENDING_TYPE_COUNT,
};

constexpr const char* kPendingNames[PENDING_TYPE_COUNT] = {
    "Entity", "Projectile", "Particles",
    "AtmosphericParticles", "Starfield", "Sound", "Billboard", "Corona",
};

template <PendingType type>
Object* CreateUnavailable()
{
    BaseError(ERROR_FAILED, "'%s' object type is not available in this build", kPendingNames[type]);
    return nullptr;
}

template <PendingType type>
constinit ObjectTypeInfo g_pending{"", &CreateUnavailable<type>, &IdentifyNever, 0, 0};

struct BuiltinType {
    const char* name;
    ObjectTypeInfo* info;
};

} // namespace

void RegisterBuiltinObjectTypes()
{
    static bool registered = false;
    if (registered) return;
    registered = true;

    const BuiltinType builtins[] = {
        {"Object", &Object::s_typeInfo},
        {"MeshObject", &MeshObject::s_typeInfo},
        {"Light", &Light::s_typeInfo},
        {"TerrainObject", &TerrainObject::s_typeInfo},
        {"WaterObject", &WaterObject::s_typeInfo},
        {"Entity", &g_pending<PENDING_ENTITY>},
        {"Projectile", &g_pending<PENDING_PROJECTILE>},
        {"Particles", &g_pending<PENDING_PARTICLES>},
        {"AtmosphericParticles", &g_pending<PENDING_ATMOSPHERIC_PARTICLES>},
        {"Starfield", &g_pending<PENDING_STARFIELD>},
        {"Sound", &Sound::s_typeInfo},
        {"Billboard", &g_pending<PENDING_BILLBOARD>},
        {"Corona", &g_pending<PENDING_CORONA>},
        {"ObjectCam", &ObjectCam::s_typeInfo},
    };
    for (const BuiltinType& builtin : builtins) ObjectTypeRegistry::Register(builtin.name, builtin.info);
}
