#pragma once

#include <string>

#include <sys/types.h>

// An Xvfb server on a free display number, for the tests that need a real X11 window. Not
// running when Xvfb is not installed or does not start.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Running() const { return server > 0 && !name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name; }

    // Shuts the server down, as the end of a desktop session does.
    void Stop();

    // Locks Caps Lock on the display's keyboard, as pressing the key would.
    bool LockCapsLock() const;

private:
    pid_t server = -1;
    std::string name;
};
