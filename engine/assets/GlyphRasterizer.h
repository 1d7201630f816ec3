#pragma once

#include <vek/ErrorCode.h>

#include <cstdint>
#include <memory>

class GlyphCanvas;

// The size of a character's cell: the pen advances by width; every cell of a face has the
// same height.
struct GlyphCell {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Turns characters of a system font into antialiased coverage. BitmapFont lays the
// characters out and writes the files; a rasteriser only measures and draws, so the layout
// can run on a stand-in with fixed metrics.
class GlyphRasterizer {
public:
    virtual ~GlyphRasterizer() = default;
    // Finds the face for family (the best match when the name is unknown) at emPixels
    // pixels per em. ERROR_FAILED when the system has no usable face.
    virtual ERROR_CODE SelectFace(const char* family, bool bold, std::uint32_t emPixels) = 0;
    virtual GlyphCell Measure(unsigned char character) = 0;
    // Renders character with its cell's top-left corner at (x, y); ink may leave the cell.
    virtual void Draw(unsigned char character, std::int64_t x, std::int64_t y, GlyphCanvas& canvas) = 0;
};

// The rasteriser of this platform (FreeType, faces found by Fontconfig).
std::unique_ptr<GlyphRasterizer> CreateSystemRasterizer();
