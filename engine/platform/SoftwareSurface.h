#pragma once

#include <cstdint>
#include <vector>

// The part of a window a renderer that draws on the CPU presents through. It takes finished
// frames of 32-bit X8R8G8B8 pixels (rows top to bottom) and shows them in the window's
// client area, scaled nearest-neighbour when the sizes differ, or only keeps them when the
// window has no display (a memory window). Owned by the WINDOW component (as a shared
// pointer, so a device can hold it weakly and notice when the window is gone).
class SoftwareSurface {
public:
    virtual ~SoftwareSurface() = default;

    // Shows a frame of width x height pixels and keeps it as the last frame. False when it
    // could not be shown (the window system refused it); the frame is kept all the same.
    virtual bool PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) = 0;
    // The last frame presented; false (and nothing written) before the first.
    virtual bool LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const = 0;
};
