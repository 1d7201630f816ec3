#pragma once

#include "assets/GlyphCanvas.h"
#include "assets/GlyphRasterizer.h"

#include <cstring>
#include <string>

// A rasteriser with fixed metrics: cells cellHeight tall and 3 + character % 4 (times
// widthScale) wide. Each printable glyph inks a full column one pixel into its cell, and one
// pixel of coverage 0x35 just left of the cell on its top row (overhang).
class FakeRasterizer : public GlyphRasterizer {
public:
    static constexpr std::uint8_t kOverhangCoverage = 0x35;

    ERROR_CODE SelectFace(const char* family, bool bold, std::uint32_t emPixels) override
    {
        selectedFamily = family;
        selectedBold = bold;
        selectedEm = emPixels;
        return std::strcmp(family, "missing") == 0 ? ERROR_FAILED : ERROR_NONE;
    }
    GlyphCell Measure(unsigned char character) override { return {CellWidth(character), cellHeight}; }
    void Draw(unsigned char character, std::int64_t x, std::int64_t y, GlyphCanvas& canvas) override
    {
        if (character == ' ') return;
        for (std::int64_t row = 0; row < cellHeight; ++row) canvas.Ink(x + 1, y + row, 0xFF);
        canvas.Ink(x - 1, y, kOverhangCoverage);
    }

    std::int64_t CellWidth(unsigned char character) const { return (3 + character % 4) * widthScale; }

    std::int64_t cellHeight = 9;
    std::int64_t widthScale = 1;
    std::string selectedFamily;
    bool selectedBold = false;
    std::uint32_t selectedEm = 0;
};
