#pragma once

#include <vek/Export.h>

// The component slots. The number is the slot index; the name is the script keyword.
enum EngineComponentType : int {
    WINDOW = 0,
    INPUT = 1,
    NETWORKMANAGER = 2,
    WORLD = 3,
    CAMERA = 4,
    RENDERER = 5,
    SHADOWMANAGER = 6,
    INTERFACE = 7,
    CONSOLE = 8,
    TEXTRENDERER = 9,
    SOUNDMANAGER = 10,
};
constexpr int ENGINE_COMPONENT_COUNT = 11;

enum EngineState : int {
    ENGINE_ACTIVE = 0,
    ENGINE_INACTIVE = 1,   // host window deactivated or of zero size: not drawn
    ENGINE_QUIT = 2,       // a script ran exit
    ENGINE_FAILED = 3,     // a serious error while serious errors are fatal
};

// The script keyword of a component type ("WINDOW" ... "SOUNDMANAGER"); null outside 0-10.
VEK_API const char* ComponentTypeName(int type);
// Looks a keyword up (exact, case-sensitive); false, type untouched, when it is none.
VEK_API bool ParseComponentType(const char* name, EngineComponentType& type);
