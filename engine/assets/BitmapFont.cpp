/*
 * Builds bitmap fonts and loads them back. Create has a rasteriser draw characters 32 to 126 in
 * rows on a coverage canvas, records each rectangle as fractions of the picture, and writes the
 * grey picture as BMP and the table as .fnt. Load reads the .fnt through the resource manager,
 * then loadPicture puts the picture into the font's single alpha-blended material. Both Create and
 * ReadTable recompute m_shapes from the final records, so each shape matches its record.
 */
#include "assets/BitmapFont.h"

#include "assets/GlyphCanvas.h"
#include "assets/GlyphRasterizer.h"
#include "assets/ImageFile.h"
#include "assets/LittleEndianReader.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/PathUtils.h"
#include "core/ReplacingFile.h"
#include "render/Material.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Create refuses a base path whose length plus four, room for the extension, exceeds this.
constexpr std::size_t kMaxPathLength = 255;
// LayOut stops here, one character short of the table's 96 records.
constexpr unsigned char kLastLaidOutCharacter = 126;
constexpr std::int64_t kGlyphGap = 10;
constexpr std::uint32_t kSmallPictureSize = 256;
constexpr std::uint32_t kLargePictureSize = 512;
constexpr unsigned kLargestSmallPointSize = 14;
constexpr std::uint32_t kDotsPerInch = 96;
// Wider than any glyph of whole pixels can be for its height: a crafted record beyond it
// would make glyph widths overflow.
constexpr float kMaxAspect = 65536.0f;

// Coverage becomes one of sixteen grey levels: 0, or 16k + 15 for the high nibble k > 0.
std::uint8_t GreyLevel(std::uint8_t coverage)
{
    // Example: 0x37 gives k = 3 and 63; 0x0F gives 0; 0xFF gives 255, so full coverage stays
    // white.
    const unsigned k = coverage >> 4;
    return static_cast<std::uint8_t>(k > 0 ? 16 * k + 15 : 0);
}

// The pen walks the characters 32 to 126 in rows; a character that would end at the right
// edge starts a new row one pixel below the cell of that character.
void LayOut(GlyphRasterizer& rasterizer, GlyphCanvas& canvas, GlyphRecord* records)
{
    const std::int64_t width = canvas.Width();
    const float pictureWidth = static_cast<float>(canvas.Width());
    const float pictureHeight = static_cast<float>(canvas.Height());
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (unsigned character = BitmapFont::kFirstCharacter; character <= kLastLaidOutCharacter; ++character) {
        const unsigned char c = static_cast<unsigned char>(character);
        const GlyphCell cell = rasterizer.Measure(c);
        // A cell must end one column before the right edge: on a 256 picture, x = 250 with width 6
        // wraps and width 5 does not. Nothing stops y passing the bottom; the canvas clips that
        // ink, and the record's vb then exceeds 1, so ShapeOf marks it not drawable.
        if (x + cell.width + 1 > width) {
            x = 0;
            y += cell.height + 1;
        }
        // Clearing first erases any ink an earlier glyph spilled into this cell.
        canvas.Clear(x, y, cell.width, cell.height);
        rasterizer.Draw(c, x, y, canvas);
        // Fractions of the picture: x = 20 and width 10 on a 256 picture give ua = 0.078125 and ub
        // = 0.1171875.
        records[character - BitmapFont::kFirstCharacter] = {
            static_cast<float>(x) / pictureWidth, static_cast<float>(y) / pictureHeight,
            static_cast<float>(x + cell.width) / pictureWidth, static_cast<float>(y + cell.height) / pictureHeight};
        x += cell.width + kGlyphGap;
    }
}

// All four bytes get the grey level, so the BMP shows white on black, and read back, its
// mean-of-colour alpha equals the grey; canvas row 0 is the top, as WriteBMP expects.
Texture MakePicture(const GlyphCanvas& canvas)
{
    Texture picture(canvas.Width(), canvas.Height());
    std::uint8_t* pixel = picture.pixels.data();
    for (std::uint32_t row = 0; row < canvas.Height(); ++row) {
        for (std::uint32_t column = 0; column < canvas.Width(); ++column, pixel += 4)
            std::memset(pixel, GreyLevel(canvas.At(column, row)), 4);
    }
    return picture;
}

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    for (int index = 0; index < 4; ++index) out[index] = static_cast<std::uint8_t>(value >> (8 * index));
}

GlyphShape ShapeOf(const GlyphRecord& record)
{
    GlyphShape shape;
    const float width = record.ub - record.ua;
    const float height = record.vb - record.va;
    // Written with negations so NaN fails too; a width of 0 passes and gives a glyph of aspect 0.
    if (!std::isfinite(width) || !std::isfinite(height) || !(height > 0.0f) || !(width >= 0.0f)) return shape;
    shape.aspect = width / height;
    if (!(shape.aspect <= kMaxAspect)) return shape;
    shape.isGlyph = true;
    // Example: (0, 0, 0.5, 0.25) gives aspect 2 and lies inside the picture, so it is a drawable
    // glyph.
    shape.drawable = record.ua >= 0.0f && record.va >= 0.0f && record.ub <= 1.0f && record.vb <= 1.0f;
    return shape;
}

} // namespace

std::uint32_t BitmapFont::EmPixels(unsigned pointSize, float resolutionScale)
{
    const float scaled = static_cast<float>(kDotsPerInch) * resolutionScale;
    // A NaN or sub-unit scale fails the first test; the upper bound keeps pointSize times dots per
    // inch within 64 bits.
    if (!(scaled >= 1.0f) || scaled > 1e6f) return 0;
    const std::uint64_t dotsPerInch = static_cast<std::uint64_t>(scaled);
    // Adding 36 rounds: 11 points at 96 dpi is 1092 / 72 = 15, where the exact 14.67 would
    // truncate to 14.
    const std::uint64_t pixels = (static_cast<std::uint64_t>(pointSize) * dotsPerInch + 36) / 72;
    return pixels >= 1 && pixels <= kMaxEmPixels ? static_cast<std::uint32_t>(pixels) : 0;
}

ERROR_CODE BitmapFont::Create(const char* face, unsigned pointSize, unsigned flags, const char* directory)
{
    const std::unique_ptr<GlyphRasterizer> rasterizer = CreateSystemRasterizer();
    return Create(*rasterizer, face, pointSize, flags, directory);
}

ERROR_CODE BitmapFont::Create(GlyphRasterizer& rasterizer, const char* face, unsigned pointSize, unsigned flags,
                              const char* directory)
{
    if (face == nullptr) face = "";
    Vek::Log::Message(Vek::LOG_LOW, "Creating font '%s'...\n", face);
    m_pointSize = pointSize;
    // Size and point size are set before any check, so a failed call still leaves them changed.
    m_width = m_height = pointSize > kLargestSmallPointSize ? kLargePictureSize : kSmallPictureSize;

    bool fits = false;
    const std::string base = JoinPath(directory, face, &fits);
    if (!fits || base.size() + 4 > kMaxPathLength)
        return BaseError(ERROR_FILE, "font path longer than %zu characters '%s'", kMaxPathLength, base.c_str());
    const std::uint32_t emPixels = EmPixels(pointSize, m_resolutionScale);
    // Bit 0 of flags asks for bold; an em size of 0 fails before the rasteriser is asked for a
    // face.
    if (emPixels == 0 || rasterizer.SelectFace(face, (flags & 1) != 0, emPixels) != ERROR_NONE)
        return BaseError(ERROR_FAILED, "could not create font '%s'", face);

    GlyphCanvas canvas(m_width, m_height);
    LayOut(rasterizer, canvas, m_glyphs);
    // Character 127 gets a zero record, which ShapeOf turns into no glyph.
    m_glyphs[kGlyphCount - 1] = GlyphRecord{};
    for (int index = 0; index < kGlyphCount; ++index) m_shapes[index] = ShapeOf(m_glyphs[index]);

    const std::string picturePath = base + ".bmp";
    Vek::Log::Message(Vek::LOG_LOW, "\tsaving bitmap '%s'...\n", picturePath.c_str());
    const ERROR_CODE written = ImageFile::WriteBMP(MakePicture(canvas), picturePath.c_str());
    if (written != ERROR_NONE) return written;
    const std::string tablePath = base + ".fnt";
    Vek::Log::Message(Vek::LOG_LOW, "\tsaving font info '%s'...\n", tablePath.c_str());
    return WriteTable(tablePath.c_str());
}

ERROR_CODE BitmapFont::WriteTable(const char* path) const
{
    std::uint8_t bytes[kFileSize] = {};
    PutU32(bytes, m_width);
    PutU32(bytes + 4, m_height);
    PutU32(bytes + 8, m_pointSize);
    std::uint8_t* out = bytes + kHeaderSize;
    for (const GlyphRecord& record : m_glyphs) {
        for (float value : {record.ua, record.va, record.ub, record.vb}) {
            // Floats go out as their raw bit patterns, so ReadTable restores them exactly, NaN
            // included.
            PutU32(out, std::bit_cast<std::uint32_t>(value));
            out += 4;
        }
    }
    ReplacingFile file;
    if (file.Open(path) != ERROR_NONE || file.Write(bytes, sizeof bytes) != ERROR_NONE || file.Commit() != ERROR_NONE)
        return BaseError(ERROR_FILE, "could not write '%s'", path);
    return ERROR_NONE;
}

ERROR_CODE BitmapFont::ReadTable(ContentFile& file, const char* path)
{
    LittleEndianReader reader(file);
    const std::uint32_t width = reader.U32();
    const std::uint32_t height = reader.U32();
    const std::uint32_t pointSize = reader.U32();
    // Reads go to locals, and the members change only after the single failure check below.
    GlyphRecord glyphs[kGlyphCount];
    for (GlyphRecord& record : glyphs) {
        for (float* value : {&record.ua, &record.va, &record.ub, &record.vb}) *value = std::bit_cast<float>(reader.U32());
    }
    if (reader.Failed())
        return BaseError(ERROR_FILE, "'%s' is not a font file: shorter than %zu bytes", path, kFileSize);
    m_width = width;
    m_height = height;
    m_pointSize = pointSize;
    for (int index = 0; index < kGlyphCount; ++index) {
        m_glyphs[index] = glyphs[index];
        m_shapes[index] = ShapeOf(glyphs[index]);
    }
    return ERROR_NONE;
}

ERROR_CODE BitmapFont::Load(const char* name)
{
    if (name == nullptr) name = "";
    Vek::Log::Message(Vek::LOG_LOW, "Loading font '%s'...\n", name);
    const std::string tableName = std::string(name) + ".fnt";
    ContentFile file;
    const char* pathUsed = nullptr;
    // pathUsed is the path the resource manager opened; it names the file in ReadTable's errors.
    const ERROR_CODE opened = ResourceManager::OpenContentFile(file, tableName.c_str(), ContentFile::MODE_READ, &pathUsed);
    if (opened != ERROR_NONE) return opened;
    const ERROR_CODE read = ReadTable(file, pathUsed);
    if (read != ERROR_NONE) return read;
    // The table is already in place here, so a picture failure leaves the new table with the old
    // material.
    return loadPicture(name);
}

ERROR_CODE BitmapFont::loadPicture(const char* name)
{
    Texture* picture = nullptr;
    // The .bmp is tried first; when both fail, the .tga error is the one returned.
    ERROR_CODE loaded = ResourceManager::LoadTexture((std::string(name) + ".bmp").c_str(), &picture, 0, 0);
    if (loaded != ERROR_NONE) loaded = ResourceManager::LoadTexture((std::string(name) + ".tga").c_str(), &picture, 0, 0);
    if (loaded != ERROR_NONE) return loaded;
    if (m_material == nullptr) {
        m_material = ResourceManager::CreateMaterial();
        if (m_material == nullptr) return BaseError(ERROR_OUT_OF_MEMORY, "no material for font '%s'", name);
        m_material->renderFlags = RenderFlags::ALPHABLEND;
        // For a .bmp made by Create, colour equals alpha, so grey g shows as g of white over 1 −
        // g/255 of the background.
        m_material->sourceBlend = BlendModes::ONE;
        m_material->destinationBlend = BlendModes::INVSRCALPHA;
        m_material->layers[0].mipmaps = 0;
    }
    m_material->layers[0].texture = picture;
    return ERROR_NONE;
}

const GlyphRecord* BitmapFont::Record(unsigned char character) const
{
    // Characters 32 to 127 map to indices 0 to 95; anything else, including 128 and above, is
    // null.
    if (character < kFirstCharacter || character >= kFirstCharacter + kGlyphCount) return nullptr;
    return &m_glyphs[character - kFirstCharacter];
}

const GlyphShape* BitmapFont::Shape(unsigned char character) const
{
    if (character < kFirstCharacter || character >= kFirstCharacter + kGlyphCount) return nullptr;
    return &m_shapes[character - kFirstCharacter];
}
