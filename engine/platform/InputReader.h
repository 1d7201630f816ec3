#pragma once

#include "core/LinkedList.h"
#include "platform/InputData.h"

class Window;

// The source of the input manager's events: the keyboard and mouse since the last frame.
// A reader delivers keyboard events before mouse events, at most kMaxEventsPerDevice of each
// per frame (the rest wait for the next frame), mouse events only while the mouse is
// captured, and one INPUT_DEVICE_LOST event per loss of a device.
class InputReader {
public:
    static constexpr unsigned kMaxEventsPerDevice = 32;

    virtual ~InputReader() = default;
    // Sets up the devices; 0 on success. A device that cannot be set up is reported and
    // left out; the reader still reads the others.
    virtual int Initialise() = 0;
    // Appends this frame's events to events.
    virtual void Read(LinkedList<InputData>* events) = 0;
    virtual int HasMouse() const = 0;
    virtual void SetMouseCaptured(int on) = 0;
    virtual int MouseCaptured() const = 0;
};

// Makes the reader for a window (not owned; null when there is no WINDOW component).
using InputReaderFactory = InputReader* (*)(Window* window);
