#pragma once

#include <vek/ErrorCode.h>

#include <cstddef>
#include <cstdint>

class ContentFile;
class GlyphRasterizer;
class Material;

// A glyph's rectangle in the font picture as fractions of its size: left, top, right,
// bottom, with top and bottom measured from the picture's top row.
struct GlyphRecord {
    float ua = 0.0f;
    float va = 0.0f;
    float ub = 0.0f;
    float vb = 0.0f;
};

// What the text renderer may do with a character, decided once when the table is read.
struct GlyphShape {
    bool isGlyph = false;    // a finite rectangle of positive height: the pen advances
    bool drawable = false;   // and it lies inside the picture: a quad may show it
    float aspect = 0.0f;     // width over height of the rectangle
};

// A bitmap font: a picture of the printable ASCII characters, white on black in sixteen grey
// levels, and the table of where each glyph lies in it. Create makes the pair from a system
// font and writes it as <directory>/<face>.bmp and .fnt; Load reads a pair back, the picture
// becoming the texture of the font's own material.
//
// The .fnt file is 1548 little-endian bytes: width, height and point size (unsigned 32-bit),
// then 96 records of four 32-bit floats (ua, va, ub, vb) for the characters 32 to 127.
class BitmapFont {
public:
    static constexpr int kGlyphCount = 96;
    static constexpr unsigned char kFirstCharacter = 32;
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kFileSize = kHeaderSize + kGlyphCount * 16;
    static constexpr std::uint32_t kMaxEmPixels = 65535;

    // flags bit 0: bold. Writes both files through the platform's rasteriser.
    ERROR_CODE Create(const char* face, unsigned pointSize, unsigned flags, const char* directory);
    ERROR_CODE Create(GlyphRasterizer& rasterizer, const char* face, unsigned pointSize, unsigned flags,
                      const char* directory);
    // name: the path without extension, looked up in the content directory.
    ERROR_CODE Load(const char* name);
    // Reads the .fnt content from the file's current position; path names it in errors.
    // A failure leaves the font as it was.
    ERROR_CODE ReadTable(ContentFile& file, const char* path);

    // Pixels per em for a point size at 96 dots per inch times scale, rounded half away
    // from zero; 0 when that is not 1 to kMaxEmPixels.
    static std::uint32_t EmPixels(unsigned pointSize, float resolutionScale);

    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    std::uint32_t PointSize() const { return m_pointSize; }
    void SetResolutionScale(float scale) { m_resolutionScale = scale; }
    // character 32 to 127; null for any other.
    const GlyphRecord* Record(unsigned char character) const;
    const GlyphShape* Shape(unsigned char character) const;
    // Null until Load has made it; the resource manager's pool owns it.
    Material* GetMaterial() const { return m_material; }

    // Writes the .fnt of this font to path, replacing a former file only when complete.
    ERROR_CODE WriteTable(const char* path) const;

private:
    ERROR_CODE loadPicture(const char* name);

    std::uint32_t m_width = 256;
    std::uint32_t m_height = 256;
    std::uint32_t m_pointSize = 0;
    float m_resolutionScale = 1.0f;
    GlyphRecord m_glyphs[kGlyphCount];
    GlyphShape m_shapes[kGlyphCount];
    Material* m_material = nullptr;
};
