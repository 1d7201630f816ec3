#pragma once

#include "platform/InputReader.h"

#include <deque>
#include <vector>

// A reader for tests: each Read delivers the next frame of events the test queued. It
// reports a mouse only when told to, and records what the manager asked of it.
class ScriptedInputReader : public InputReader {
public:
    static inline std::deque<std::vector<InputData>> frames;
    static inline bool hasMouse = true;
    static inline int initialised = 0;
    static inline ScriptedInputReader* current = nullptr;

    static InputReader* Create(Window* /*window*/) { return new ScriptedInputReader(); }
    static void Reset()
    {
        frames.clear();
        hasMouse = true;
        initialised = 0;
    }

    ScriptedInputReader() { current = this; }
    ~ScriptedInputReader() override
    {
        if (current == this) current = nullptr;
    }
    int Initialise() override { return ++initialised, 0; }
    void Read(LinkedList<InputData>* events) override
    {
        if (frames.empty()) return;
        for (const InputData& event : frames.front()) events->Append()->item = event;
        frames.pop_front();
    }
    int HasMouse() const override { return hasMouse ? 1 : 0; }
    void SetMouseCaptured(int on) override
    {
        if (hasMouse) captured = on;
    }
    int MouseCaptured() const override { return captured; }

    int captured = 0;
};

inline InputData Press(int id) { return InputData{id, VECTOR3_ZERO, INPUT_DOWN}; }
inline InputData Release(int id) { return InputData{id, VECTOR3_ZERO, 0}; }
inline InputData DeviceLost() { return InputData{INPUT_DEVICE_LOST, VECTOR3_ZERO, 0}; }
