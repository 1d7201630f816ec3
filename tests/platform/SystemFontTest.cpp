// CreateFont on the installed fonts: what the picture and table must hold whatever the face.
#include "assets/BitmapFont.h"
#include "core/Log.h"
#include "platform/FreeTypeRasterizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string, which the size checks then catch.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SystemFontTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter gives each test in a process its own directory, since the pid alone repeats;
        // TearDown removes it with everything Create wrote.
        static int runs = 0;
        directory = std::filesystem::temp_directory_path() /
                    ("vek_fonts_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The grey of picture pixel (x, y), y from the top, in the written bottom-up BMP.
    static std::uint8_t Grey(const std::string& bmp, std::uint32_t size, std::int64_t x, std::int64_t y)
    {
        // The square picture is stored bottom-up, 3 bytes a pixel after the 54-byte header, with
        // no row padding because 256 and 512 pixels make rows that are multiples of 4 bytes. Only
        // the pixel's first stored byte is read.
        const std::size_t row = size - 1 - static_cast<std::size_t>(y);
        return static_cast<std::uint8_t>(bmp[54 + row * size * 3 + static_cast<std::size_t>(x) * 3]);
    }

    std::filesystem::path directory;
};

TEST_F(SystemFontTest, PairHoldsGreyGlyphsInEveryPrintableCell)
{
    for (unsigned size : {10u, 24u}) {
        BitmapFont font;
        ASSERT_EQ(font.Create("DejaVu Sans", size, 0, directory.string().c_str()), ERROR_NONE) << size;
        // Size 10 expects 256 pixels square and size 24 expects 512.
        const std::uint32_t picture = size > 14 ? 512 : 256;
        const std::string bmp = ReadWholeFile(directory / "DejaVu Sans.bmp");
        ASSERT_EQ(bmp.size(), 54u + picture * picture * 3u);
        ASSERT_EQ(ReadWholeFile(directory / "DejaVu Sans.fnt").size(), BitmapFont::kFileSize);
        std::set<int> levels;
        for (std::size_t index = 54; index < bmp.size(); ++index) levels.insert(static_cast<std::uint8_t>(bmp[index]));
        // Whatever the face, every byte must be 0 or one of 31, 47, 63 and so on up to 255, each
        // 15 modulo 16.
        for (int level : levels) EXPECT_TRUE(level == 0 || (level >= 31 && level % 16 == 15)) << level;

        // The space's cell sets the height every printable cell must share.
        const float cellHeight = font.Record(' ')->vb - font.Record(' ')->va;
        for (unsigned char c = 32; c < 127; ++c) {
            const GlyphRecord& r = *font.Record(c);
            EXPECT_FLOAT_EQ(r.vb - r.va, cellHeight) << int(c);
            // A cell whose bottom lies past the picture's edge is skipped, not read beyond the
            // pixel data.
            if (r.vb > 1.0f) continue;
            int ink = 0;
            // Texture coordinates times the picture size give the cell's pixels: ua 0.25 and ub
            // 0.3 on 256 cover x 64 up to, but not including, 76.
            for (auto y = static_cast<std::int64_t>(r.va * picture); y < static_cast<std::int64_t>(r.vb * picture); ++y) {
                for (auto x = static_cast<std::int64_t>(r.ua * picture); x < static_cast<std::int64_t>(r.ub * picture); ++x)
                    ink += Grey(bmp, picture, x, y) != 0 ? 1 : 0;
            }
            // Any nonzero grey counts as ink: the space must have none, every other printable
            // character some.
            if (c == ' ') EXPECT_EQ(ink, 0);
            else EXPECT_GT(ink, 0) << "no ink for '" << c << "' at size " << size;
        }
    }
}

TEST_F(SystemFontTest, SameRequestGivesTheSameBytes)
{
    BitmapFont first;
    ASSERT_EQ(first.Create("Liberation Serif", 12, 1, directory.string().c_str()), ERROR_NONE);
    const std::string bmp = ReadWholeFile(directory / "Liberation Serif.bmp");
    const std::string table = ReadWholeFile(directory / "Liberation Serif.fnt");
    BitmapFont second;
    // The second Create overwrites both files in the same directory and must reproduce them byte
    // for byte.
    ASSERT_EQ(second.Create("Liberation Serif", 12, 1, directory.string().c_str()), ERROR_NONE);
    EXPECT_EQ(ReadWholeFile(directory / "Liberation Serif.bmp"), bmp);
    EXPECT_EQ(ReadWholeFile(directory / "Liberation Serif.fnt"), table);
}

TEST_F(SystemFontTest, BoldWidensAndUnknownNamesFindTheBestMatch)
{
    FreeTypeRasterizer rasterizer;
    ASSERT_EQ(rasterizer.SelectFace("DejaVu Sans", false, 20), ERROR_NONE);
    const GlyphCell regular = rasterizer.Measure('m');
    ASSERT_EQ(rasterizer.SelectFace("DejaVu Sans", true, 20), ERROR_NONE);
    // Bold at the same size must come from a file whose name holds "Bold", giving a wider 'm' in a
    // cell of the same height.
    EXPECT_NE(rasterizer.FaceFile().find("Bold"), std::string::npos) << rasterizer.FaceFile();
    EXPECT_GT(rasterizer.Measure('m').width, regular.width);
    EXPECT_EQ(rasterizer.Measure('m').height, regular.height);

    // A family no installed face has still selects some face and succeeds, so a glyph measured
    // from it has width.
    EXPECT_EQ(rasterizer.SelectFace("No Such Face Anywhere", false, 20), ERROR_NONE);
    EXPECT_FALSE(rasterizer.FaceFile().empty());
    EXPECT_GT(rasterizer.Measure('A').width, 0);
}

} // namespace
