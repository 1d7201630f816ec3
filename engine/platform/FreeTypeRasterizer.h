#pragma once

#include "assets/GlyphRasterizer.h"

#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Glyphs from FreeType, the face found by Fontconfig. Everything is fixed so that a font
// pair depends only on the face file and the request: outlines hinted and antialiased with
// 256 coverage levels, cells as tall as the face's ascent plus descent (rounded up) and as
// wide as the hinted advance (rounded), bold simulated by emboldening when the face found is
// not bold itself.
class FreeTypeRasterizer : public GlyphRasterizer {
public:
    FreeTypeRasterizer();
    ~FreeTypeRasterizer() override;
    FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
    FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

    ERROR_CODE SelectFace(const char* family, bool bold, std::uint32_t emPixels) override;
    GlyphCell Measure(unsigned char character) override;
    void Draw(unsigned char character, std::int64_t x, std::int64_t y, GlyphCanvas& canvas) override;

    // The file of the selected face; empty before a face is selected.
    const std::string& FaceFile() const { return m_faceFile; }

private:
    bool loadGlyph(unsigned char character);
    void releaseFace();

    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    std::string m_faceFile;
    bool m_embolden = false;
    std::int64_t m_ascent = 0;
    std::int64_t m_cellHeight = 0;
};
