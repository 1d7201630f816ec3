#pragma once

#include <cstdint>
#include <vector>

// An 8-bit coverage picture that glyphs are rendered into. Every write is clipped to the
// picture, so a rasteriser may hand over pixels anywhere: rows below the bottom, ink left of
// column 0, glyphs wider than the picture.
class GlyphCanvas {
public:
    GlyphCanvas(std::uint32_t width, std::uint32_t height);

    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    // Row 0 is the top row.
    std::uint8_t At(std::uint32_t x, std::uint32_t y) const { return m_coverage[Index(x, y)]; }

    // Sets the pixels of the rectangle that lie in the picture to 0.
    void Clear(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    // Ink over what is there: the pixel keeps the larger coverage.
    void Ink(std::int64_t x, std::int64_t y, std::uint8_t coverage);

private:
    std::size_t Index(std::uint32_t x, std::uint32_t y) const { return static_cast<std::size_t>(y) * m_width + x; }
    bool Inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::vector<std::uint8_t> m_coverage;
};
