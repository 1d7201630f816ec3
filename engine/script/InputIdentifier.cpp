/*
 * Maps script input names to numeric ids. The letter after 'I' picks mouse axes, mouse buttons or
 * keys, and ParseKeyName turns one-character and F-key names into ids. The named-key table is
 * checked last and wins over any id found before it.
 */
#include "script/InputIdentifier.h"

#include <cstring>

namespace {

struct NamedKey {
    const char* name;
    int id;
};

constexpr NamedKey kNamedKeys[] = {
    {"IK_UP", 64},        {"IK_DOWN", 65},   {"IK_LEFT", 66},      {"IK_RIGHT", 67},    {"IK_LCONTROL", 68},
    {"IK_RCONTROL", 69},  {"IK_LSHIFT", 70}, {"IK_RSHIFT", 71},    {"IK_ESC", 72},      {"IK_GRAVE", 73},
    {"IK_BACKSPACE", 74}, {"IK_TAB", 75},    {"IK_SPACE", 76},     {"IK_RETURN", 77},   {"IK_INSERT", 92},
    {"IK_DELETE", 93},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

int ParseKeyName(const char* name, std::size_t length)
{
    int id = -1;
    // Only the length and the fourth character are examined; IK_F (length 4) is the letter F, 'F'
    // - 52 = 18.
    const char fourth = length > 3 ? name[3] : '\0';
    if (length == 4 && (IsDigit(fourth) || IsUpper(fourth))) {
        // IK_7 gives '7' - 9 = 46; IK_C gives 'C' - 52 = 15.
        id = IsDigit(fourth) ? fourth - 9 : fourth - 52;
    } else if (fourth == 'F' && length == 5 && IsDigit(name[4])) {
        // IK_F5 gives 48 + 5 = 53.
        id = 48 + (name[4] - '0');
    } else if (fourth == 'F' && length == 6) {
        // Two characters after F: IK_F12 gives '2' + 10 = 60.
        id = name[5] + 10;
    }
    // Drops F names outside F1..F15, such as IK_F0, which gives 48.
    if (fourth == 'F' && length > 4 && (id < 49 || id > 63)) id = -1;
    return id;
}

} // namespace

int ParseInputIdentifier(const char* name)
{
    if (name == nullptr || name[0] != 'I') return -1;
    const std::size_t length = std::strlen(name);
    int id = -1;
    if (length > 1 && name[1] == 'A') {
        // IA_2 gives 1 + 2 = 3; a fourth character outside 0 to 3 leaves -1.
        if (length > 3 && name[3] >= '0' && name[3] <= '3') id = 1 + (name[3] - '0');
    } else if (length > 1 && name[1] == 'B') {
        if (length > 3 && name[3] >= '0' && name[3] <= '7') id = 5 + (name[3] - '0');
    } else if (length > 1 && name[1] == 'K') {
        id = ParseKeyName(name, length);
    }
    for (const NamedKey& key : kNamedKeys) {
        if (std::strcmp(name, key.name) == 0) return key.id;
    }
    return id;
}
