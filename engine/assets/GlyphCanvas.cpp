/*
 * Holds a zeroed coverage buffer and clips every Clear and Ink to it before indexing.
 */
#include "assets/GlyphCanvas.h"

#include <algorithm>

GlyphCanvas::GlyphCanvas(std::uint32_t width, std::uint32_t height)
    : m_width(width), m_height(height), m_coverage(static_cast<std::size_t>(width) * height, 0)
{
}

void GlyphCanvas::Clear(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    // Example: x = −3 and width 10 on a 256 canvas clear columns 0 to 6; a rectangle wholly
    // outside runs no loop.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + width, m_width);
    const std::int64_t bottom = std::min<std::int64_t>(y + height, m_height);
    for (std::int64_t row = top; row < bottom; ++row) {
        for (std::int64_t column = left; column < right; ++column)
            m_coverage[Index(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row))] = 0;
    }
}

void GlyphCanvas::Ink(std::int64_t x, std::int64_t y, std::uint8_t coverage)
{
    if (!Inside(x, y)) return;
    std::uint8_t& pixel = m_coverage[Index(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))];
    // Overlapping ink keeps the maximum instead of adding, so values never wrap.
    pixel = std::max(pixel, coverage);
}
