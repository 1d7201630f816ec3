/*
 * Tests the buffer that turns raw key presses and releases into id/state events, and the table
 * that maps X keysyms to script identifiers. Each test feeds a fresh InputDeviceBuffer through
 * Press, Release and Lose, then drains it with Deliver through Take. Take flattens what was
 * delivered into "id/state" strings, so a whole sequence is compared at once. In the expectations,
 * a pressed entry reads id/128 and a released one id/0.
 */
#include "platform/InputDeviceBuffer.h"
#include "platform/X11KeyMap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Backs every list that Take builds and lives for the whole test run.
ContainerPool<InputData> g_pool("InputDataTest");

// Drains at most maxEvents events, in delivery order. When nothing is waiting the result is an
// empty vector. The list is cleared before it goes out of scope.
std::vector<std::string> Take(InputDeviceBuffer& buffer, unsigned maxEvents)
{
    LinkedList<InputData> events(&g_pool);
    buffer.Deliver(&events, maxEvents);
    std::vector<std::string> out;
    for (Container<InputData>* node = events.First(); node != nullptr; node = node->next)
        out.push_back(std::to_string(node->item.id) + "/" + std::to_string(node->item.state));
    events.Clear();
    return out;
}

} // namespace

TEST(InputDeviceBuffer, RepeatedPressesAndUnseenReleasesAreDropped)
{
    InputDeviceBuffer keys;
    keys.Press(38, 13);
    keys.Press(38, 13);  // auto-repeat
    keys.Release(39);    // never seen down
    keys.Release(38);
    keys.Release(38);
    // Key code 38 carries identifier 13. Of the five calls, only the first press and the first
    // release come through.
    const std::vector<std::string> expected = {"13/128", "13/0"};
    EXPECT_EQ(Take(keys, 32), expected);
}

TEST(InputDeviceBuffer, LosingTheDeviceReleasesHeldKeysBeforeTheLostEvent)
{
    InputDeviceBuffer keys;
    keys.Press(111, 64);
    keys.Press(113, 66);
    keys.Press(50, 70);
    // Key 50 is released before the loss, so only 111 and 113 are still held when Lose runs.
    keys.Release(50);
    keys.Lose();
    // Held keys are released in key-code order, after what was already waiting.
    const std::vector<std::string> expected = {"64/128", "66/128", "70/128", "70/0", "64/0", "66/0", "0/0"};
    EXPECT_EQ(Take(keys, 32), expected);
    EXPECT_FALSE(keys.IsDown(111));
    EXPECT_FALSE(keys.IsDown(113));
    // A release arriving later for a key released on loss is not sent twice.
    keys.Release(111);
    EXPECT_TRUE(Take(keys, 32).empty());
}

TEST(InputDeviceBuffer, AtMost32EventsLeavePerFrameAndTheRestWait)
{
    InputDeviceBuffer keys;
    for (int code = 10; code < 30; ++code) {
        keys.Press(code, code);
        keys.Release(code);
    }
    // Twenty keys, each pressed and released, queue 40 events. 32 leave on this call and the
    // remaining 8 leave on the next.
    const std::vector<std::string> first = Take(keys, 32);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.front(), "10/128");
    const std::vector<std::string> second = Take(keys, 32);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second.back(), "29/0");  // the last release arrives a frame later, not never
    // After the second call nothing is left.
    EXPECT_TRUE(Take(keys, 32).empty());
}

TEST(X11KeyMap, KeysymsMapToTheScriptIdentifiers)
{
    struct Case {
        unsigned long keysym;
        int id;
    };
    // Both letter cases share one identifier, and keypad keys share theirs with their navigation
    // alternates (KP_7 and KP_Home both give 101). Keysyms with no entry give -1.
    const Case cases[] = {
        {XK_a, 13},         {XK_A, 13},          {XK_z, 38},         {XK_0, 39},        {XK_1, 40},
        {XK_9, 48},         {XK_F1, 49},         {XK_F10, 58},       {XK_F15, 63},      {XK_Up, 64},
        {XK_Down, 65},      {XK_Left, 66},       {XK_Right, 67},     {XK_Control_L, 68}, {XK_Shift_R, 71},
        {XK_Escape, 72},    {XK_grave, 73},      {XK_BackSpace, 74}, {XK_Tab, 75},      {XK_space, 76},
        {XK_Return, 77},    {XK_Insert, 92},     {XK_Delete, 93},    {XK_Alt_L, 94},    {XK_Caps_Lock, 97},
        {XK_KP_7, 101},     {XK_KP_Home, 101},   {XK_KP_5, 106},     {XK_KP_Begin, 106}, {XK_KP_0, 112},
        {XK_KP_Insert, 112}, {XK_KP_Decimal, 113}, {XK_KP_Delete, 113}, {XK_KP_Enter, 115}, {XK_KP_Divide, 117},
        {XK_Super_L, -1},   {XK_F16, -1},        {XK_Alt_R, -1},
    };
    // The keysym is streamed in hex so that a failing case names its key.
    for (const Case& c : cases) EXPECT_EQ(InputIdentifierForKeysym(c.keysym), c.id) << std::hex << c.keysym;
}
