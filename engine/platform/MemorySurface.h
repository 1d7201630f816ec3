#pragma once

#include "platform/SoftwareSurface.h"

#include <cstdint>
#include <vector>

// A software surface without a display: presenting only keeps the frame. The window that
// shows frames on a display keeps its last frame in one of these as well.
class MemorySurface : public SoftwareSurface {
public:
    // Keeps the frame; false (and the former frame kept) for a frame without pixels or too
    // large to hold.
    bool PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) override;
    bool LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const override;

private:
    std::vector<std::uint32_t> m_frame;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    bool m_presented = false;
};
