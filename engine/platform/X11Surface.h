#pragma once

#include "platform/MemorySurface.h"
#include "platform/SoftwareSurface.h"

#include <cstdint>
#include <vector>

struct _XDisplay;

// The software surface of an X11 window: each frame is put into the window's client area
// with XPutImage on the window's own connection, scaled nearest-neighbour when the sizes
// differ, inside an error trap, and kept as the last frame. The window disconnects the
// surface before it closes its connection, so a surface that outlives the window (a
// device's reference left over) never touches X again and only keeps frames.
// Xlib stays out of this header: its type Window would clash with the engine's component.
class X11Surface final : public SoftwareSurface {
public:
    // display is not owned; it stays open until Disconnect.
    X11Surface(_XDisplay* display, unsigned long window) : m_display(display), m_window(window) {}

    bool PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) override;
    bool LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const override;
    void Disconnect() { m_display = nullptr; }

private:
    bool show(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height);

    _XDisplay* m_display;
    unsigned long m_window;
    MemorySurface m_kept;
    std::vector<std::uint32_t> m_image;  // the client-sized picture sent to the server
};
