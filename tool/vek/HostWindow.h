#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

// The runner's own top-level X window, made for the engine to draw into: opened on the
// default display, mapped and flushed before its id is handed to the engine. X errors of
// the runner's connection are reported, never the end of the process.
class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow() { Close(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // On failure Error() says why.
    bool Open(unsigned width, unsigned height, const char* title);
    void Close();

    // The X window id as the engine's native handle.
    void* NativeHandle() const;
    unsigned Width() const { return m_width; }
    unsigned Height() const { return m_height; }

    // Handles the window's pending events. Returns false once the user closed the window.
    // resized is set when the client size changed.
    bool PumpEvents(bool& resized);

    // Writes what the window shows to a 24-bit BMP file; on failure Error() says why.
    bool SaveScreenshot(const std::string& path);

    const std::string& Error() const { return m_error; }

private:
    _XDisplay* m_display = nullptr;  // owned
    unsigned long m_window = 0;      // owned
    unsigned long m_deleteAtom = 0;
    unsigned m_width = 0;
    unsigned m_height = 0;
    std::string m_error;
};
