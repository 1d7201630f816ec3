#pragma once

#include <vek/Vector3.h>

// One input event. Identifiers are those scripts name (see InputIdentifier.h): 0 when a
// device was lost, 1 for mouse motion, 5 to 12 for mouse buttons, 13 and up for keys, -1
// for a key the reader does not map. All identifiers are below 256.
struct InputData {
    int id = 0;
    VECTOR3 motion{0.0f, 0.0f, 0.0f};  // id 1: x and y in mouse counts, z the wheel
    int state = 0;                     // INPUT_DOWN when the key or button went down, else 0
};

constexpr int INPUT_DEVICE_LOST = 0;
constexpr int INPUT_MOUSE_MOTION = 1;
constexpr int INPUT_MOUSE_BUTTON_0 = 5;
constexpr int INPUT_UNMAPPED = -1;
constexpr int INPUT_DOWN = 0x80;
constexpr int INPUT_IDENTIFIER_COUNT = 256;
