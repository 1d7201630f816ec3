#include "platform/MemorySurface.h"

#include <cstddef>

namespace {

// Sides above this are no frame any device makes; it also keeps width x height in range.
constexpr std::uint32_t kMaximumSide = 16384;

} // namespace

bool MemorySurface::PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height)
{
    if (pixels == nullptr || width == 0 || height == 0 || width > kMaximumSide || height > kMaximumSide) return false;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    m_frame.assign(pixels, pixels + count);
    m_width = width;
    m_height = height;
    m_presented = true;
    return true;
}

bool MemorySurface::LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const
{
    if (!m_presented) return false;
    pixels = m_frame;
    width = m_width;
    height = m_height;
    return true;
}
