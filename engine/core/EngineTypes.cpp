/*
 * Maps engine component types to their upper-case names and back, using one table indexed by the
 * type's value.
 */
#include <vek/EngineTypes.h>

#include <cstring>

namespace {

// The order must match EngineComponentType, since slot n names type n.
constexpr const char* kComponentNames[ENGINE_COMPONENT_COUNT] = {
    "WINDOW", "INPUT", "NETWORKMANAGER", "WORLD", "CAMERA", "RENDERER",
    "SHADOWMANAGER", "INTERFACE", "CONSOLE", "TEXTRENDERER", "SOUNDMANAGER",
};

} // namespace

const char* ComponentTypeName(int type)
{
    if (type < 0 || type >= ENGINE_COMPONENT_COUNT) return nullptr;
    return kComponentNames[type];
}

bool ParseComponentType(const char* name, EngineComponentType& type)
{
    for (int slot = 0; slot < ENGINE_COMPONENT_COUNT; ++slot) {
        // The match is exact and case-sensitive; when no name matches, type is left untouched and
        // false is returned.
        if (std::strcmp(name, kComponentNames[slot]) == 0) {
            type = static_cast<EngineComponentType>(slot);
            return true;
        }
    }
    return false;
}
