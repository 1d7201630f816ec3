/*
 * Maps an X keysym to an engine input identifier. Letter, digit and function-key ranges are
 * computed arithmetically, any other keysym is looked up linearly in a fixed table, and the rest
 * give -1. The table lists several keysyms for one identifier, so the alternate keysyms of a key
 * report the same key.
 */
#include "platform/X11KeyMap.h"

#include <X11/keysym.h>

namespace {

struct KeysymId {
    unsigned long keysym;
    int id;
};

constexpr KeysymId kKeys[] = {
    {XK_Escape, 72},       {XK_minus, 85},       {XK_equal, 80},        {XK_BackSpace, 74},
    {XK_Tab, 75},          {XK_ISO_Left_Tab, 75}, {XK_Return, 77},      {XK_space, 76},
    {XK_grave, 73},        {XK_bracketleft, 78}, {XK_bracketright, 79}, {XK_semicolon, 87},
    {XK_apostrophe, 84},   {XK_backslash, 83},   {XK_comma, 81},        {XK_period, 86},
    {XK_slash, 82},        {XK_Control_L, 68},   {XK_Control_R, 69},    {XK_Shift_L, 70},
    {XK_Shift_R, 71},      {XK_Alt_L, 94},       {XK_Caps_Lock, 97},    {XK_Num_Lock, 99},
    {XK_Scroll_Lock, 100}, {XK_Up, 64},          {XK_Down, 65},         {XK_Left, 66},
    {XK_Right, 67},        {XK_Home, 88},        {XK_End, 91},          {XK_Prior, 89},
    {XK_Next, 90},         {XK_Insert, 92},      {XK_Delete, 93},
    // The keypad, by the keysym with Num Lock and the one without.
    {XK_KP_7, 101},        {XK_KP_Home, 101},    {XK_KP_8, 102},        {XK_KP_Up, 102},
    {XK_KP_9, 103},        {XK_KP_Prior, 103},   {XK_KP_Subtract, 104}, {XK_KP_4, 105},
    {XK_KP_Left, 105},     {XK_KP_5, 106},       {XK_KP_Begin, 106},    {XK_KP_6, 107},
    {XK_KP_Right, 107},    {XK_KP_Add, 108},     {XK_KP_1, 109},        {XK_KP_End, 109},
    {XK_KP_2, 110},        {XK_KP_Down, 110},    {XK_KP_3, 111},        {XK_KP_Next, 111},
    {XK_KP_0, 112},        {XK_KP_Insert, 112},  {XK_KP_Decimal, 113},  {XK_KP_Delete, 113},
    {XK_KP_Multiply, 98},  {XK_KP_Equal, 114},   {XK_KP_Enter, 115},    {XK_KP_Separator, 116},
    {XK_KP_Divide, 117},
};

} // namespace

int InputIdentifierForKeysym(unsigned long keysym)
{
    // Both cases give the same identifier: 'A' - 52 is 13, so a and A give 13 and z gives 38.
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>(keysym - XK_a) + 'A' - 52;
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym - XK_A) + 'A' - 52;
    // Digits 1 to 9 give 40 to 48 and 0 gives 39, just below them; F1 to F15 give 49 to 63.
    if (keysym >= XK_1 && keysym <= XK_9) return static_cast<int>(keysym - XK_1) + 40;
    if (keysym == XK_0) return 39;
    if (keysym >= XK_F1 && keysym <= XK_F15) return static_cast<int>(keysym - XK_F1) + 49;
    // Keysyms in several entries would resolve to the first one.
    for (const KeysymId& key : kKeys) {
        if (key.keysym == keysym) return key.id;
    }
    return -1;
}
