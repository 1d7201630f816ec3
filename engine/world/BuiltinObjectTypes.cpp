/*
 * Registers each of the fourteen built-in object types with ObjectTypeRegistry under its class
 * name, in the order of the table below. A function-local flag makes every call after the first
 * return at once.
 */
#include "world/BuiltinObjectTypes.h"

#include "assets/MeshObject.h"
#include "assets/Starfield.h"
#include "render/AtmosphericParticles.h"
#include "render/Billboard.h"
#include "render/Corona.h"
#include "render/Particles.h"
#include "sound/Sound.h"
#include "terrain/TerrainObject.h"
#include "terrain/WaterObject.h"
#include "world/Entity.h"
#include "world/Light.h"
#include "world/Object.h"
#include "world/ObjectCam.h"
#include "world/ObjectTypeInfo.h"
#include "world/ObjectTypeRegistry.h"
#include "world/Projectile.h"

namespace {

struct BuiltinType {
    const char* name;
    ObjectTypeInfo* info;
};

} // namespace

void RegisterBuiltinObjectTypes()
{
    // The flag is set before the loop, so a second call, even one made from inside Register,
    // returns before registering any type again.
    static bool registered = false;
    if (registered) return;
    registered = true;

    // The registry receives the types in this table's order. Each info pointer names a class's
    // static member, which lives for the whole program.
    const BuiltinType builtins[] = {
        {"Object", &Object::s_typeInfo},
        {"MeshObject", &MeshObject::s_typeInfo},
        {"Light", &Light::s_typeInfo},
        {"TerrainObject", &TerrainObject::s_typeInfo},
        {"WaterObject", &WaterObject::s_typeInfo},
        {"Entity", &Entity::s_typeInfo},
        {"Projectile", &Projectile::s_typeInfo},
        {"Particles", &Particles::s_typeInfo},
        {"AtmosphericParticles", &AtmosphericParticles::s_typeInfo},
        {"Starfield", &Starfield::s_typeInfo},
        {"Sound", &Sound::s_typeInfo},
        {"Billboard", &Billboard::s_typeInfo},
        {"Corona", &Corona::s_typeInfo},
        {"ObjectCam", &ObjectCam::s_typeInfo},
    };
    for (const BuiltinType& builtin : builtins) ObjectTypeRegistry::Register(builtin.name, builtin.info);
}
