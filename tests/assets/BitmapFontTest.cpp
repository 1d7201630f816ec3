/*
 * Checks BitmapFont. Create rasterises characters 32 to 126 through a rasterizer into a square
 * grey picture and writes it as a '.bmp' beside a '.fnt' table of texture coordinates. Load reads
 * that pair back into glyph shapes and an alpha-blended material. The tests drive Create with
 * FakeRasterizer, decode the written files with little-endian helpers and compare them with the
 * layout rule recomputed here. They then cover point sizes, long paths, a full device, the Targa
 * fallback, and records that are broken or lie outside the picture.
 */
#include "AssetTestSupport.h"
#include "FakeRasterizer.h"
#include "assets/BitmapFont.h"
#include "assets/Texture.h"
#include "render/Material.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <set>
#include <sys/resource.h>

namespace {

using asset_test::Lines;

// Reads a little-endian 32-bit value, the byte order of both the table and the BMP header; for
// example, the bytes 0E 01 00 00 give 270.
std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + index]);
    return value;
}

// Record index starts at kHeaderSize + 16 * index and holds the raw bits of four floats: ua, va,
// ub and vb.
GlyphRecord RecordAt(const std::string& table, int index)
{
    const std::size_t offset = BitmapFont::kHeaderSize + static_cast<std::size_t>(index) * 16;
    return {std::bit_cast<float>(U32At(table, offset)), std::bit_cast<float>(U32At(table, offset + 4)),
            std::bit_cast<float>(U32At(table, offset + 8)), std::bit_cast<float>(U32At(table, offset + 12))};
}

// Builds a whole kFileSize table filled with zero bytes, so any record not given stays zero.
std::string TableBytes(std::uint32_t width, std::uint32_t height, std::uint32_t pointSize,
                       const std::vector<GlyphRecord>& records)
{
    std::string bytes(BitmapFont::kFileSize, '\0');
    auto put = [&bytes](std::size_t offset, std::uint32_t value) {
        for (int index = 0; index < 4; ++index) bytes[offset + index] = static_cast<char>(value >> (8 * index));
    };
    put(0, width);
    put(4, height);
    put(8, pointSize);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const GlyphRecord& r = records[index];
        const float values[4] = {r.ua, r.va, r.ub, r.vb};
        for (int field = 0; field < 4; ++field)
            put(BitmapFont::kHeaderSize + index * 16 + field * 4, std::bit_cast<std::uint32_t>(values[field]));
    }
    return bytes;
}

// The picture's pixel (x, y), y from the top, as the grey byte of a bottom-up 24-bit BMP.
std::uint8_t BmpGrey(const std::string& bmp, std::uint32_t size, std::uint32_t x, std::uint32_t y)
{
    // BMP rows are stored bottom-up, so picture row y is file row size - 1 - y. The 54-byte header
    // comes first and each pixel takes 3 bytes. No row padding is needed because 256 * 3 and 512 *
    // 3 are multiples of 4.
    const std::size_t row = size - 1 - y;
    return static_cast<std::uint8_t>(bmp[54 + row * size * 3 + x * 3]);
}

class BitmapFontTest : public asset_test::AssetTest {
protected:
    void TearDown() override
    {
        // Clears the resource manager's global state before the base TearDown removes the
        // directory.
        ResourceManager::Cleanup();
        AssetTest::TearDown();
    }
    std::string Base(const char* face = "Face") const { return (directory / face).string(); }
    // Uses size 14, no flags and the face 'Face', writing into the test directory. fake and font
    // live for the whole test, so later checks read what this call wrote and selected.
    ERROR_CODE CreateFake(unsigned size = 14, unsigned flags = 0, const char* face = "Face")
    {
        return font.Create(fake, face, size, flags, directory.string().c_str());
    }
    // True only when Create left no file at all in the directory.
    bool NothingWritten() const { return std::filesystem::is_empty(directory); }

    FakeRasterizer fake;
    BitmapFont font;
};

TEST_F(BitmapFontTest, TableFollowsTheLayoutRuleExactly)
{
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    const std::string table = ReadWholeFile(Base() + ".fnt");
    ASSERT_EQ(table.size(), BitmapFont::kFileSize);
    EXPECT_EQ(U32At(table, 0), 256u);
    EXPECT_EQ(U32At(table, 4), 256u);
    EXPECT_EQ(U32At(table, 8), 14u);

    // Recomputes the layout. Cells go left to right with 10 pixels after each, and a cell that
    // would not fit with one spare pixel inside 256 starts a new row cellHeight + 1 lower.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (int character = 32; character <= 126; ++character) {
        const std::int64_t width = fake.CellWidth(static_cast<unsigned char>(character));
        // For example, x = 250 with a 6-pixel cell gives 250 + 6 + 1 = 257 > 256, so the cell
        // wraps to x = 0.
        if (x + width + 1 > 256) {
            x = 0;
            y += fake.cellHeight + 1;
        }
        const GlyphRecord record = RecordAt(table, character - 32);
        // Coordinates are stored as fractions of the picture size. Multiplying by 256 must give
        // the exact pixel, and EXPECT_EQ allows no tolerance.
        EXPECT_EQ(record.ua * 256.0f, static_cast<float>(x)) << character;
        EXPECT_EQ(record.va * 256.0f, static_cast<float>(y)) << character;
        EXPECT_EQ(record.ub * 256.0f, static_cast<float>(x + width)) << character;
        EXPECT_EQ(record.vb * 256.0f, static_cast<float>(y + fake.cellHeight)) << character;
        x += width + 10;
    }
    EXPECT_GT(y, 0) << "the layout never wrapped";
    // Everything after the 95 printable characters' records, that is the record of character 127,
    // stays zero.
    EXPECT_EQ(table.substr(BitmapFont::kHeaderSize + 95 * 16), std::string(16, '\0'));
    // Hand-checked anchors: the space at the origin, '!' 10 pixels after the space's end.
    EXPECT_EQ(RecordAt(table, 0).ua, 0.0f);
    // The fake's space is 3 pixels wide, so '!' starts at 3 + 10 = 13.
    EXPECT_EQ(RecordAt(table, 1).ua * 256.0f, 3.0f + 10.0f);
}

TEST_F(BitmapFontTest, PictureHoldsSixteenGreyLevelsAndClippedInk)
{
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    const std::string bmp = ReadWholeFile(Base() + ".bmp");
    // The size is 54 header bytes plus 256 * 256 pixels of 3 bytes each.
    ASSERT_EQ(bmp.size(), 54u + 256u * 256u * 3u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Offset 2 holds the whole file size, and offsets 18 and 22 hold the width and height.
    EXPECT_EQ(U32At(bmp, 2), bmp.size());
    EXPECT_EQ(U32At(bmp, 18), 256u);
    EXPECT_EQ(U32At(bmp, 22), 256u);
    std::set<int> levels;
    for (std::size_t index = 54; index < bmp.size(); index += 3) {
        // The three bytes of every pixel are equal, so the picture is pure grey.
        EXPECT_TRUE(bmp[index] == bmp[index + 1] && bmp[index] == bmp[index + 2]);
        levels.insert(static_cast<std::uint8_t>(bmp[index]));
    }
    // Full coverage gives 255, the overhang's 0x35 gives 16 * 3 + 15.
    EXPECT_EQ(levels, (std::set<int>{0, 63, 255}));
    // Overhang left of column 0 is dropped, not wrapped onto the row above.
    for (std::uint32_t y = 0; y < 256; ++y) EXPECT_EQ(BmpGrey(bmp, 256, 255, y), 0) << y;
    const std::string table = ReadWholeFile(Base() + ".fnt");
    const GlyphRecord bang = RecordAt(table, 1);
    const auto bangX = static_cast<std::uint32_t>(bang.ua * 256.0f);
    // One column into the '!' cell is full coverage, while the column just before the cell holds
    // the glyph's overhang at level 63.
    EXPECT_EQ(BmpGrey(bmp, 256, bangX + 1, 0), 255);
    EXPECT_EQ(BmpGrey(bmp, 256, bangX - 1, 0), 63);
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(BmpGrey(bmp, 256, x, 4), 0) << "the space cell has ink";
}

TEST_F(BitmapFontTest, GlyphsBeyondThePictureAreClipped)
{
    // Cells wider than the picture, rows far below it.
    fake.widthScale = 100;
    // With 40-pixel rows, the 95 glyphs run far below row 256, and widthScale 100 makes single
    // cells wider than the picture. The records may then exceed 1 while the picture stays at 256.
    fake.cellHeight = 40;
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    const std::string table = ReadWholeFile(Base() + ".fnt");
    EXPECT_GT(RecordAt(table, 94).vb, 1.0f);
    EXPECT_GT(RecordAt(table, 1).ub, 1.0f);
    EXPECT_EQ(ReadWholeFile(Base() + ".bmp").size(), 54u + 256u * 256u * 3u);
}

TEST_F(BitmapFontTest, PointSizeChoosesPictureAndPixels)
{
    struct Case {
        unsigned size;
        unsigned flags;
        std::uint32_t picture;
        std::uint32_t em;
        bool bold;
    };
    // The expected ems match the point size times 4 / 3 rounded: 14 gives 18.67, so 19, and 49151
    // gives 65534.67, so 65535. Size 15 needs the 512 picture, and flag 1 selects bold.
    for (const Case& c : {Case{14, 0, 256, 19, false}, Case{15, 1, 512, 20, true}, Case{1, 0, 256, 1, false},
                          Case{49151, 0, 512, 65535, false}}) {
        // A fresh font for each size keeps state from carrying over, while fake records the em and
        // bold it was last asked for.
        BitmapFont fresh;
        ASSERT_EQ(fresh.Create(fake, "Face", c.size, c.flags, directory.string().c_str()), ERROR_NONE) << c.size;
        EXPECT_EQ(fresh.Width(), c.picture);
        EXPECT_EQ(fresh.Height(), c.picture);
        EXPECT_EQ(fake.selectedEm, c.em);
        EXPECT_EQ(fake.selectedBold, c.bold);
        EXPECT_EQ(U32At(ReadWholeFile(Base() + ".fnt"), 0), c.picture);
    }
}

TEST_F(BitmapFontTest, SizesGivingNoPixelsOrTooManyWriteNothing)
{
    // Size 0 gives no pixels, 49152 gives an em of 65536, and -12 wraps to a huge unsigned size.
    // Each must fail before any file is written.
    for (unsigned size : {0u, 49152u, static_cast<unsigned>(-12)}) {
        Lines().clear();
        EXPECT_EQ(CreateFake(size), ERROR_FAILED) << size;
        // The double space comes from the empty text of ERROR_FAILED between 'ERROR:' and the
        // message.
        EXPECT_EQ(Lines().back(), "*** ERROR:  could not create font 'Face'\n");
        EXPECT_TRUE(NothingWritten());
    }
    // Create refuses the face 'missing' too, without writing either file.
    EXPECT_EQ(CreateFake(14, 0, "missing"), ERROR_FAILED);
    EXPECT_TRUE(NothingWritten());
}

TEST_F(BitmapFontTest, LongPathsAreRefusedBeforeWriting)
{
    // With 252 characters of base path the extension would take the names past 255.
    const std::string face(252 - directory.string().size() - 1, 'f');
    EXPECT_EQ(font.Create(fake, face.c_str(), 10, 0, directory.string().c_str()), ERROR_FILE);
    EXPECT_TRUE(NothingWritten());
    const std::string fits(251 - directory.string().size() - 1, 'f');
    EXPECT_EQ(font.Create(fake, fits.c_str(), 10, 0, directory.string().c_str()), ERROR_NONE);
}

TEST_F(BitmapFontTest, EmptyDirectoryAddsNothingToTheFaceName)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // With an empty directory, Create writes relative names. The working directory is switched so
    // they land in the test directory, and it is restored before the checks.
    std::filesystem::current_path(directory);
    const ERROR_CODE result = font.Create(fake, "Local", 10, 0, "");
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, ERROR_NONE);
    EXPECT_TRUE(std::filesystem::exists(directory / "Local.fnt"));
    EXPECT_TRUE(std::filesystem::exists(directory / "Local.bmp"));
}

TEST_F(BitmapFontTest, FullDeviceKeepsTheFormerTable)
{
    // This first write only provides the path, since Create overwrites the file. The former text
    // is therefore written again after Create.
    const std::string former = WriteFile("Face.fnt", "former table");
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    WriteFile("Face.fnt", "former table");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal
    // ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1000 bytes is below the table's 1548, so the table cannot be written in full.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ERROR_CODE result = font.WriteTable(former.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, ERROR_FILE);
    EXPECT_EQ(Lines().back(), "*** ERROR: file error could not write '" + former + "'\n");
    EXPECT_EQ(ReadWholeFile(former), "former table");
}

TEST_F(BitmapFontTest, LoadReadsTheTableAndMakesTheMaterial)
{
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    BitmapFont loaded;
    Lines().clear();
    ASSERT_EQ(loaded.Load(Base().c_str()), ERROR_NONE);
    // The log line names the base path without an extension.
    EXPECT_EQ(Lines().front(), "Loading font '" + Base() + "'...\n");
    for (unsigned char c = 32; c < 127; ++c) {
        // Each loaded record must equal the created one bit for bit.
        EXPECT_EQ(std::memcmp(loaded.Record(c), font.Record(c), sizeof(GlyphRecord)), 0) << int(c);
        EXPECT_TRUE(loaded.Shape(c)->isGlyph && loaded.Shape(c)->drawable) << int(c);
    }
    const Material* material = loaded.GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->renderFlags, RenderFlags::ALPHABLEND);
    EXPECT_EQ(material->sourceBlend, BlendModes::ONE);
    EXPECT_EQ(material->destinationBlend, BlendModes::INVSRCALPHA);
    ASSERT_NE(material->layers[0].texture, nullptr);
    EXPECT_EQ(material->layers[0].texture->width, 256u);
    // Coverage comes back as alpha: the mean of the three grey bytes.
    const Texture& picture = *material->layers[0].texture;
    // Picture row 0 from the top lands in texture row 255, so the texture keeps the BMP's
    // bottom-up order. Its pixels are 4 bytes with alpha last.
    const auto bangX = static_cast<std::size_t>(loaded.Record('!')->ua * 256.0f) + 1;
    EXPECT_EQ(picture.pixels[(255 * 256 + bangX) * 4 + 3], 255);
}

TEST_F(BitmapFontTest, LoadFallsBackToATargaPicture)
{
    // This is an 18-byte Targa header: type 2 is uncompressed true colour, bytes 12 and 14 give
    // width and height 2, and byte 16 gives 32 bits per pixel. Four 4-byte pixels follow.
    WriteFile("Tga.fnt", TableBytes(2, 2, 10, {}));
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    tga += std::string(16, '\x7f');
    WriteFile("Tga.tga", tga);
    ASSERT_EQ(font.Load(Base("Tga").c_str()), ERROR_NONE);
    ASSERT_NE(font.GetMaterial()->layers[0].texture, nullptr);
    EXPECT_EQ(font.GetMaterial()->layers[0].texture->width, 2u);
    // With neither a table nor a picture, Load gives ERROR_FILE.
    EXPECT_EQ(font.Load(Base("None").c_str()), ERROR_FILE);
}

TEST_F(BitmapFontTest, ShortTableIsAFileErrorAndLoadsNothing)
{
    ASSERT_EQ(CreateFake(), ERROR_NONE);
    const std::string whole = ReadWholeFile(Base() + ".fnt");
    // The file is one byte short of kFileSize.
    const std::string path = WriteFile("Short.fnt", whole.substr(0, BitmapFont::kFileSize - 1));
    std::filesystem::copy_file(Base() + ".bmp", directory / "Short.bmp");
    BitmapFont loaded;
    EXPECT_EQ(loaded.Load(Base("Short").c_str()), ERROR_FILE);
    EXPECT_EQ(Lines().back(), "*** ERROR: file error '" + path + "' is not a font file: shorter than 1548 bytes\n");
    // A short table leaves the font with no material and no glyphs.
    EXPECT_EQ(loaded.GetMaterial(), nullptr);
    EXPECT_FALSE(loaded.Shape('!')->isGlyph);
}

TEST_F(BitmapFontTest, BrokenRecordsAreNoGlyphsAndOutsideOnesAreNotDrawn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 96 records, each 0.1 by 0.1 unless replaced below.
    std::vector<GlyphRecord> records(96, GlyphRecord{0.0f, 0.0f, 0.1f, 0.1f});
    records['!' - 32] = {0.1f, 0.2f, 0.3f, 0.2f};   // zero height
    records['"' - 32] = {nan, 0.0f, 0.1f, 0.1f};
    records['#' - 32] = {0.0f, 0.0f, inf, 0.1f};
    records['$' - 32] = {0.0f, 0.0f, 0.1f, 1e-45f};  // width over height overflows
    records['%' - 32] = {0.9f, 0.9f, 1.2f, 1.1f};   // outside the picture
    // Record 95, for character 127, is all zero and so is no glyph.
    records[95] = {};
    WriteFile("Odd.fnt", TableBytes(256, 256, 10, records));
    ContentFile file;
    ASSERT_EQ(file.Open((directory / "Odd.fnt").string().c_str(), ContentFile::MODE_READ), ERROR_NONE);
    ASSERT_EQ(font.ReadTable(file, "Odd.fnt"), ERROR_NONE);
    for (int c : {int{'!'}, int{'"'}, int{'#'}, int{'$'}, 127}) EXPECT_FALSE(font.Shape(static_cast<unsigned char>(c))->isGlyph) << c;
    EXPECT_TRUE(font.Shape('%')->isGlyph);
    EXPECT_FALSE(font.Shape('%')->drawable);
    EXPECT_TRUE(font.Shape('A')->drawable);
    // aspect is width over height in texture units: (1.2 - 0.9) / (1.1 - 0.9) = 0.3 / 0.2 = 1.5.
    EXPECT_FLOAT_EQ(font.Shape('%')->aspect, 1.5f);
    // Shape gives null outside the range 32 to 127.
    EXPECT_EQ(font.Shape(128), nullptr);
    EXPECT_EQ(font.Shape(31), nullptr);
}

} // namespace
