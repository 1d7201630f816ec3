#pragma once

#include <vek/Export.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>

#include <cstddef>

enum VALUE_KIND : int {
    VALUE_IDENTIFIER = 0,
    VALUE_STRING = 1,
    VALUE_FLOAT = 2,
    VALUE_INT = 3,
    VALUE_VECTOR = 4,
};

// argIndex of a plain value, and of a value whose text is asked of the user when its
// command runs. 0 to 4 stand for host variables.
constexpr int VALUE_ARG_NONE = -1;
constexpr int VALUE_ARG_FILENAME_PROMPT = 6;
constexpr int HOST_VARIABLE_COUNT = 5;

// One script value. Hosts receive pointers to it (Engine::GetVariable), so its 160-byte
// layout is part of the library's binary interface. Only the field of the value's kind and
// argIndex carry meaning.
struct VALUE {
    VALUE_KIND kind = VALUE_IDENTIFIER;
    int intValue = 0;
    float floatValue = 0.0f;
    VECTOR4 vector{0.0f, 0.0f, 0.0f, 0.0f};
    char text[128] = {};
    int argIndex = VALUE_ARG_NONE;

    // Each setter replaces the whole value: its kind and that kind's field are set, the
    // other fields are cleared and argIndex becomes VALUE_ARG_NONE.
    VEK_API void SetInt(int value);
    VEK_API void SetFloat(float value);
    VEK_API void SetString(const char* value);       // cut to 127 characters; null reads as empty
    VEK_API void SetIdentifier(const char* value);   // cut to 127 characters; null reads as empty
    VEK_API void SetVector(const VECTOR4& value);
    // Back to an empty identifier.
    VEK_API void Clear();
};

static_assert(sizeof(VALUE) == 160, "VALUE is part of the host interface");
static_assert(offsetof(VALUE, text) == 28 && offsetof(VALUE, argIndex) == 156, "VALUE layout");

// The engine's reading of a boolean text: true exactly for "Y", "y", "t", and "TRUE", "YES",
// "ON" in any case.
VEK_API bool IsTrue(const char* text);
