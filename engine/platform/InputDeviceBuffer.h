#pragma once

#include "core/LinkedList.h"
#include "platform/InputData.h"

#include <cstddef>
#include <deque>

// The events of one device waiting to be delivered, and which of its keys or buttons are
// down. A press of a key that is already down (auto-repeat) is dropped, and so is a release
// of a key that was never seen down; losing the device releases every key still down
// before the lost-device event, so nothing stays held. At most a given number of events
// leave per frame; the others wait, in order, for the next frame.
class InputDeviceBuffer {
public:
    static constexpr int kCodeCount = 256;          // key codes and button numbers 0..255
    static constexpr std::size_t kMaxWaiting = 1024;  // presses beyond this are dropped

    InputDeviceBuffer();
    // code is the device's own number of the key or button, id its input identifier.
    void Press(int code, int id);
    void Release(int code);
    // Queues a release for every key down, then one INPUT_DEVICE_LOST event.
    void Lose();
    void Append(const InputData& event);
    // Moves up to maxEvents waiting events to the end of out.
    void Deliver(LinkedList<InputData>* out, unsigned maxEvents);
    bool IsDown(int code) const;

private:
    static constexpr int kUp = -2;
    std::deque<InputData> m_waiting;
    int m_downId[kCodeCount];  // identifier of each code down, kUp when up
};
