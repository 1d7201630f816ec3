/*
 * Tests for ImageFile, which reads 24-bit BMP and uncompressed TGA pictures into a Texture, can
 * shrink them while loading, and writes a Texture back out as a 24-bit BMP. Each read goes through
 * the fixture's Load helper, which writes the bytes to a file, opens it as a ContentFile and hands
 * it to ImageFile::Load. Failed reads must leave the target texture as it was, which FormerPicture
 * and ExpectFormerPicture check. Scaling is static state set by ImageFile::SetScaling, so TearDown
 * puts it back to factor 1 with no maximum. The write tests look at the exact bytes, at the
 * temporary file used on the way, and at what survives a failed write.
 */
#include "assets/ImageFile.h"

#include "AssetTestSupport.h"
#include "PictureBytes.h"
#include "assets/Texture.h"
#include "script/ContentFile.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using asset_test::AssetTest;
using asset_test::Lines;
using picture_bytes::Bmp;
using picture_bytes::FileColour;
using picture_bytes::Tga;
using Pixel = std::array<std::uint8_t, 4>;

// A texture that already holds a picture, to show that failed reads leave it alone.
Texture FormerPicture()
{
    // Every byte is 0x55, so any pixel a failed read wrote would show up in the comparison.
    Texture texture(2, 2);
    for (std::uint8_t& byte : texture.pixels) byte = 0x55;
    return texture;
}

void ExpectFormerPicture(const Texture& texture)
{
    // A failed read must change neither the size, the pixels nor the scaling flag.
    EXPECT_EQ(texture.width, 2u);
    EXPECT_EQ(texture.height, 2u);
    EXPECT_EQ(texture.pixels, FormerPicture().pixels);
    EXPECT_EQ(texture.loadedWithScaling, 0u);
}

Pixel At(const Texture& texture, std::uint32_t x, std::uint32_t row)
{
    // Pixels are four bytes each, rows packed without padding; for width 3, pixel (2, 1) starts at
    // (1 * 3 + 2) * 4 = 20.
    const std::size_t offset = (static_cast<std::size_t>(row) * texture.width + x) * 4;
    return {texture.pixels[offset], texture.pixels[offset + 1], texture.pixels[offset + 2], texture.pixels[offset + 3]};
}

// The image pixel that file pixel (x, fileRow) becomes, alpha the mean of the colour bytes.
Pixel Expected(int x, int fileRow)
{
    const auto colour = FileColour(x, fileRow);
    // The truncated mean, so colour bytes 10, 20, 31 give alpha 61 / 3 = 20.
    return {colour[0], colour[1], colour[2], static_cast<std::uint8_t>((colour[0] + colour[1] + colour[2]) / 3)};
}

class ImageFileTest : public AssetTest {
protected:
    void TearDown() override
    {
        // Scaling is static, so a test that changes it would otherwise leak its setting into the
        // tests after it.
        ImageFile::SetScaling(1.0f, 0);
        AssetTest::TearDown();
    }

    // Writes bytes to name and reads them back through ImageFile::Load.
    ERROR_CODE Load(const std::string& name, const std::string& bytes, Texture& texture, int scale = 0)
    {
        path = WriteFile(name, bytes);
        ContentFile file;
        // The file must open, so a failure further on can only come from ImageFile::Load.
        EXPECT_EQ(file.Open(path.c_str(), ContentFile::MODE_READ), ERROR_NONE);
        return ImageFile::Load(texture, file, path.c_str(), scale, 0);
    }

    std::string path;
};

TEST_F(ImageFileTest, BmpRowsKeepFileOrderWithTheBottomRowFirst)
{
    Texture texture;
    ASSERT_EQ(Load("three.bmp", Bmp{}.Bytes(), texture), ERROR_NONE);
    ASSERT_EQ(texture.width, 3u);
    ASSERT_EQ(texture.height, 2u);
    ASSERT_EQ(texture.pixels.size(), 24u);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(texture, x, row), Expected(x, row)) << x << "," << row;
    }
    EXPECT_TRUE(Lines().empty());

    // Alpha is the truncated mean of the colour bytes.
    std::string single = Bmp{.width = 1, .height = 1}.Bytes();
    // Byte 54 is where the pixel data of this header-only layout begins; the readers keep the
    // file's byte order, so these three bytes come out as bytes 0, 1 and 2 of the pixel.
    single[54] = 10;
    single[55] = 20;
    single[56] = 31;
    ASSERT_EQ(Load("single.bmp", single, texture), ERROR_NONE);
    EXPECT_EQ(At(texture, 0, 0), (Pixel{10, 20, 31, 20}));
}

TEST_F(ImageFileTest, TopDownPicturesAreTurnedSoThatRowZeroIsTheBottomRow)
{
    Texture bmp;
    // A negative BMP height marks a top-down picture; the texture still reports a positive height.
    ASSERT_EQ(Load("topdown.bmp", Bmp{.height = -2}.Bytes(), bmp), ERROR_NONE);
    ASSERT_EQ(bmp.height, 2u);
    Texture tga;
    // Descriptor bit 0x20 marks a TGA stored top row first.
    ASSERT_EQ(Load("topdown.tga", Tga{.descriptor = 0x20}.Bytes(), tga), ERROR_NONE);
    for (const Texture* texture : {&bmp, &tga}) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(At(*texture, x, 0), Expected(x, 1)) << "the file's second row is the bottom row";
            EXPECT_EQ(At(*texture, x, 1), Expected(x, 0));
        }
    }
    Texture bottomUpTga;
    // A plain TGA is already stored bottom row first, so its rows keep their order.
    ASSERT_EQ(Load("bottomup.tga", Tga{}.Bytes(), bottomUpTga), ERROR_NONE);
    EXPECT_EQ(At(bottomUpTga, 2, 0), Expected(2, 0));
}

TEST_F(ImageFileTest, BmpWithALargerHeaderIsReadFromItsDataOffset)
{
    Texture texture;
    // The 124-byte info header is followed by 84 extra bytes, so the pixels are found only by
    // following the data offset field, not by assuming they follow a 40-byte header.
    ASSERT_EQ(Load("v5.bmp", Bmp{.infoHeaderSize = 124, .extraHeaderBytes = 84}.Bytes(), texture), ERROR_NONE);
    ASSERT_EQ(texture.width, 3u);
    EXPECT_EQ(At(texture, 0, 0), Expected(0, 0));
    EXPECT_EQ(At(texture, 2, 1), Expected(2, 1));
}

TEST_F(ImageFileTest, TgaSkipsIdAndColourMapAndKeepsItsOwnAlpha)
{
    Texture texture;
    // An ID of 5 bytes and a colour map of 3 entries at 15 bits must both be skipped before the
    // pixels, even though the image type is unmapped.
    const Tga tga{.idLength = 5, .colourMapType = 1, .colourMapLength = 3, .colourMapEntryBits = 15, .pixelDepth = 32};
    ASSERT_EQ(Load("alpha.tga", tga.Bytes(), texture), ERROR_NONE);
    ASSERT_EQ(texture.width, 3u);
    ASSERT_EQ(texture.height, 2u);
    for (int x = 0; x < 3; ++x) {
        const auto colour = FileColour(x, 1);
        // A 32-bit TGA supplies its own alpha, here 0xA0 + x from the picture bytes, instead of
        // the colour mean.
        EXPECT_EQ(At(texture, x, 1), (Pixel{colour[0], colour[1], colour[2], static_cast<std::uint8_t>(0xA0 + x)}));
    }
}

TEST_F(ImageFileTest, ReaderIsChosenByTheLastThreeCharactersBeforeAnyByteIsRead)
{
    // Case is ignored, and only the last three characters count, so even a name with no dot is
    // read as a BMP.
    for (const char* name : {"terrain.Bmp", "TERRAIN.BMP", "terrainbmp"}) {
        Texture texture;
        EXPECT_EQ(Load(name, Bmp{}.Bytes(), texture), ERROR_NONE) << name;
    }
    Texture tga;
    EXPECT_EQ(Load("grass.TGA", Tga{}.Bytes(), tga), ERROR_NONE);

    Lines().clear();
    Texture texture = FormerPicture();
    // Valid BMP bytes under a name the reader does not recognise, so only the name can be the
    // reason for refusing it.
    path = WriteFile("photo.jpeg", Bmp{}.Bytes());
    ContentFile file;
    ASSERT_EQ(file.Open(path.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    EXPECT_EQ(ImageFile::Load(texture, file, path.c_str(), 0, 0), ERROR_FILE);
    // Position 0 shows the format was chosen from the name before anything was read.
    EXPECT_EQ(file.Position(), 0);
    // The message quotes the last four characters of the name, dot included.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR: file error unrecognized image file format '.peg'\n"}));
    ExpectFormerPicture(texture);
}

// One file that is a well-formed example of something the reader does not accept, with the reason
// it must give.
struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* message;
};

// Unlike broken files, these messages give only the reason, not the file name.
TEST_F(ImageFileTest, PicturesOfOtherKindsAreRefusedWithTheirReason)
{
    const RefusedCase cases[] = {
        {"magic.bmp", Bmp{.magic = "MB"}.Bytes(), "not a bmp file"},
        {"reserved.bmp", Bmp{.reserved1 = 1}.Bytes(), "not a bmp file"},
        // Shorter than a file header, but plainly something else.
        {"text.bmp", "hello\n", "not a bmp file"},
        {"other-magic.bmp", "PK", "not a bmp file"},
        {"palette.bmp", Bmp{.bitsPerPixel = 8}.Bytes(), "only 24bit color is supported"},
        {"rle.bmp", Bmp{.compression = 1}.Bytes(), "only 24bit color is supported"},
        {"planes.bmp", Bmp{.planes = 2}.Bytes(), "only 24bit color is supported"},
        {"important.bmp", Bmp{.importantColours = 1}.Bytes(), "only 24bit color is supported"},
        {"rle.tga", Tga{.imageType = 10}.Bytes(), "can only read unmapped RGB tga files"},
        {"mapped.tga", Tga{.imageType = 1}.Bytes(), "can only read unmapped RGB tga files"},
        {"sixteen.tga", Tga{.pixelDepth = 16}.Bytes(), "16bit tga files are not supported"},
        {"eight.tga", Tga{.pixelDepth = 8}.Bytes(), "8bit tga files are not supported"},
        {"fifteen.tga", Tga{.pixelDepth = 15}.Bytes(), "15bit tga files are not supported"},
        {"wide.tga", Tga{.pixelDepth = 48}.Bytes(), "48bit tga files are not supported"},
    };
    // Each case starts from a cleared log and a texture holding FormerPicture.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lines().clear();
        Texture texture = FormerPicture();
        EXPECT_EQ(Load(c.name, c.bytes, texture), ERROR_FILE);
        EXPECT_EQ(Lines(), (std::vector<std::string>{std::string("*** ERROR: file error ") + c.message + "\n"}));
        ExpectFormerPicture(texture);
    }
}

// Keeps the first length bytes; used to end a file partway through a field.
std::string Cut(const std::string& bytes, std::size_t length) { return bytes.substr(0, length); }

// Each a file that cannot hold the picture its header promises.
struct BrokenCase {
    const char* name;
    std::string bytes;
    // Problems are compared after "image file '<path>' ", so the path must be the one Load wrote.
    const char* problem;  // the message after the file's name
};

TEST_F(ImageFileTest, BrokenFilesAreFileErrorsNamingTheFileAndLoadNothing)
{
    // The default BMP is 3 x 2; each Cut ends the file inside a different field of the header or
    // the pixels, down to one byte short of the last row.
    const std::string bmp = Bmp{}.Bytes();
    const std::string tga = Tga{}.Bytes();
    std::vector<BrokenCase> cases = {
        {"empty.bmp", "", "is truncated"},
        {"magic-only.bmp", Cut(bmp, 2), "is truncated"},
        {"in-file-size.bmp", Cut(bmp, 4), "is truncated"},
        {"in-offset.bmp", Cut(bmp, 12), "is truncated"},
        {"in-width.bmp", Cut(bmp, 20), "is truncated"},
        {"in-depth.bmp", Cut(bmp, 29), "is truncated"},
        {"in-colours.bmp", Cut(bmp, 53), "is truncated"},
        {"no-pixels.bmp", Cut(bmp, 54), "is truncated"},
        {"last-row-short.bmp", Cut(bmp, bmp.size() - 1), "is truncated"},
        {"offset-past-end.bmp", Bmp{.extraHeaderBytes = 500}.Bytes().substr(0, 100), "is truncated"},
        {"absurd.bmp", Cut(Bmp{.width = 60000, .height = 60000}.Bytes(), 100), "is truncated"},
        {"largest.bmp", Bmp{.width = INT32_MAX, .height = INT32_MIN}.Bytes(), "is truncated"},
        {"zero-width.bmp", Bmp{.width = 0}.Bytes(), "has an invalid size of 0 x 2"},
        {"zero-height.bmp", Bmp{.height = 0}.Bytes(), "has an invalid size of 3 x 0"},
        {"negative-width.bmp", Bmp{.width = -3}.Bytes(), "has an invalid size of -3 x 2"},
        {"empty.tga", "", "is truncated"},
        {"in-type.tga", Cut(tga, 2), "is truncated"},
        {"in-colour-map.tga", Cut(tga, 6), "is truncated"},
        {"in-width.tga", Cut(tga, 13), "is truncated"},
        {"in-descriptor.tga", Cut(tga, 17), "is truncated"},
        {"no-pixels.tga", Cut(tga, 18), "is truncated"},
        {"last-pixel-short.tga", Cut(tga, tga.size() - 1), "is truncated"},
        {"id-past-end.tga", Cut(Tga{.idLength = 200}.Bytes(), 40), "is truncated"},
        {"colour-map-past-end.tga", Cut(Tga{.colourMapType = 1, .colourMapLength = 65535, .colourMapEntryBits = 32}.Bytes(), 60),
         "is truncated"},
        {"absurd.tga", Cut(Tga{.width = 65535, .height = 65535, .pixelDepth = 32}.Bytes(), 100), "is truncated"},
        {"zero-width.tga", Tga{.width = 0}.Bytes(), "has an invalid size of 0 x 2"},
        {"zero-height.tga", Tga{.height = 0}.Bytes(), "has an invalid size of 3 x 0"},
    };
    // Every case is read both unscaled and scaled (scale 0 and 1), so both load paths must refuse
    // it the same way.
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int scale = 0; scale < 2; ++scale) {
            Lines().clear();
            Texture texture = FormerPicture();
            EXPECT_EQ(Load(c.name, c.bytes, texture, scale), ERROR_FILE);
            EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR: file error image file '" + path + "' " +
                                                         c.problem + "\n"}));
            ExpectFormerPicture(texture);
        }
    }
}

// Texture pixels come in red, green, blue, alpha order with row 0 at the top; the written BMP must
// store blue, green, red with the bottom row first.
TEST_F(ImageFileTest, WrittenBmpHasTheExactHeaderAndTurnsColoursAndRows)
{
    // Producer order: red in byte 0, row 0 the top row.
    Texture texture(3, 2);
    for (std::uint32_t row = 0; row < 2; ++row) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            std::uint8_t* pixel = &texture.pixels[(row * 3 + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(200 + x);  // red
            pixel[1] = static_cast<std::uint8_t>(100 + row);
            pixel[2] = static_cast<std::uint8_t>(10 * x + row);  // blue
            pixel[3] = 0xEE;
        }
    }
    // directory is the fixture's scratch directory, and it should hold only this file afterwards.
    const std::string target = (directory / "out.bmp").string();
    ASSERT_EQ(ImageFile::WriteBMP(texture, target.c_str()), ERROR_NONE);
    const std::string bytes = ReadWholeFile(target);
    std::string header;
    using picture_bytes::PutLittleEndian;
    header += "BM";
    // Each pair is a little-endian field value and its byte count; 78 is the 54 header bytes plus
    // two rows of 12 bytes, each row 3 pixels of 3 bytes padded from 9 to 12, and the 24 later on
    // is that pixel data size.
    for (const auto& [value, size] : std::vector<std::pair<std::uint32_t, int>>{
             {78, 4}, {0, 2}, {0, 2}, {54, 4}, {40, 4}, {3, 4}, {2, 4}, {1, 2}, {24, 2}, {0, 4},
             {24, 4}, {2834, 4}, {2834, 4}, {0, 4}, {0, 4}}) {
        PutLittleEndian(header, value, size);
    }
    ASSERT_EQ(bytes.size(), 78u);
    // Only the 54 header bytes are compared here; the pixel rows are checked next.
    EXPECT_EQ(bytes.substr(0, 54), header);
    // File row 0 is memory row 1, each pixel blue, green, red, then three fill bytes.
    const std::string rows = {1, 101, '\xC8', 11, 101, '\xC9', 21, 101, '\xCA', 0, 0, 0,
                              '\x00', 100, '\xC8', 10, 100, '\xC9', 20, 100, '\xCA', 0, 0, 0};
    // The 0xEE alpha is nowhere in the file, as 24-bit pixels have no room for it.
    EXPECT_EQ(bytes.substr(54), rows);

    // Read back, the picture shows in the readers' order: blue in byte 0, bottom row first.
    ContentFile file;
    ASSERT_EQ(file.Open(target.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    Texture back;
    ASSERT_EQ(ImageFile::Load(back, file, target.c_str(), 0, 0), ERROR_NONE);
    // Pixel (1, 0) of the bottom row reads back as blue 11, green 101, red 201, alpha (11 + 101 +
    // 201) / 3 = 104.
    EXPECT_EQ(At(back, 1, 0), (Pixel{11, 101, 201, (11 + 101 + 201) / 3}));
    EXPECT_EQ(At(back, 1, 1), (Pixel{10, 100, 201, (10 + 100 + 201) / 3}));
    // The first directory entry being out.bmp, with this directory otherwise empty, shows no
    // temporary file was left behind.
    EXPECT_EQ(std::filesystem::directory_iterator(directory)->path().filename(), "out.bmp") << "no temporary file left";
}

TEST_F(ImageFileTest, WrittenEmptyPictureIsJustTheHeaders)
{
    const std::string target = (directory / "empty.bmp").string();
    ASSERT_EQ(ImageFile::WriteBMP(Texture(0, 0), target.c_str()), ERROR_NONE);
    // A 0 x 0 picture writes only the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(std::filesystem::file_size(target), 54u);
}

// Counts every entry in the directory, symbolic links included.
int FileCount(const std::filesystem::path& directory)
{
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++files;
    return files;
}

TEST_F(ImageFileTest, TemporaryNameInUseIsPassedOverAndALinkThereIsNotFollowed)
{
    const std::string target = (directory / "out.bmp").string();
    const std::string other = WriteFile("other.txt", "not to be touched");
    // The temporary name for this process's first attempt is taken in advance by a symbolic link
    // to another file.
    const std::filesystem::path planted = directory / (".vek" + std::to_string(::getpid()) + "_0.tmp");
    std::filesystem::create_symlink(other, planted);
    ASSERT_EQ(ImageFile::WriteBMP(Texture(3, 2), target.c_str()), ERROR_NONE);
    EXPECT_EQ(std::filesystem::file_size(target), 78u);
    EXPECT_EQ(ReadWholeFile(other), "not to be touched");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // Three entries: other.txt, the untouched link and out.bmp, so the write moved on to another
    // temporary name and left nothing else behind.
    EXPECT_EQ(FileCount(directory), 3);
}

// The temporary file's name must fit where the target's does.
TEST_F(ImageFileTest, TargetNamesUpToTheLongestAllowedAreWritten)
{
    // Both lengths must write, and leave only the target, so the temporary name is built to fit
    // wherever the target's name does.
    for (const std::size_t length : {std::size_t{247}, std::size_t{255}}) {
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        const std::string target = (directory / name).string();
        EXPECT_EQ(ImageFile::WriteBMP(Texture(3, 2), target.c_str()), ERROR_NONE) << length;
        EXPECT_EQ(std::filesystem::file_size(target), 78u) << length;
        EXPECT_EQ(FileCount(directory), 1) << length;
        std::filesystem::remove(target);
    }
}

class WriteFailureTest : public ImageFileTest {
protected:
    void SetUp() override
    {
        ImageFileTest::SetUp();
        // Each test starts with an earlier file at the target, whose contents a failed write must
        // keep.
        target = WriteFile("lightmap.bmp", "the earlier picture");
    }

    // The earlier file is untouched and nothing else was left beside it.
    void ExpectEarlierFileOnly() const
    {
        EXPECT_EQ(ReadWholeFile(target), "the earlier picture");
        // One entry, so no temporary file was left after the failure.
        EXPECT_EQ(FileCount(directory), 1);
    }

    std::string target;
};

TEST_F(WriteFailureTest, FullDeviceKeepsTheEarlierFile)
{
    // A file size limit fails writes as a full device does, whoever runs the test.
    struct rlimit saved {};
    // The current limit is saved so that it can be put back straight after the write.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
    // ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 60 bytes is less than the 78 a 3 x 2 picture needs, so the write fails partway through.
    small.rlim_cur = 60;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and handler are restored before any expectation runs, so a failing check never
    // leaves them in place.
    const ERROR_CODE result = ImageFile::WriteBMP(Texture(3, 2), target.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, ERROR_FILE);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR: file error could not write '" + target + "'\n"}));
    ExpectEarlierFileOnly();
}

TEST_F(WriteFailureTest, UnwritableDirectoryIsAFileError)
{
    // A path that goes through a regular file, and a path in a directory that does not exist, both
    // fail when the file is opened.
    const std::string inFile = target + "/picture.bmp";
    const std::string missing = (directory / "missing" / "picture.bmp").string();
    for (const std::string& unwritable : {inFile, missing}) {
        Lines().clear();
        EXPECT_EQ(ImageFile::WriteBMP(Texture(3, 2), unwritable.c_str()), ERROR_FILE);
        EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR: file error could not open '" + unwritable + "'\n"}));
    }
    // A directory in the way of the rename.
    const std::string blocked = (directory / "blocked.bmp").string();
    // A non-empty directory at the target makes the final rename fail, reported as a write error.
    std::filesystem::create_directories(blocked + "/inside");
    Lines().clear();
    EXPECT_EQ(ImageFile::WriteBMP(Texture(3, 2), blocked.c_str()), ERROR_FILE);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"*** ERROR: file error could not write '" + blocked + "'\n"}));
    // The directory is removed first so that the count in ExpectEarlierFileOnly sees only the
    // earlier file.
    std::filesystem::remove_all(blocked);
    ExpectEarlierFileOnly();
}

TEST_F(WriteFailureTest, PixelsThatDoNotFillThePictureAreRefused)
{
    Texture texture(3, 2);
    // 23 bytes is one short of the 3 * 2 * 4 = 24 a 3 x 2 picture needs.
    texture.pixels.resize(23);
    // The size is checked before anything is written, so not even a temporary file appears.
    EXPECT_EQ(ImageFile::WriteBMP(texture, target.c_str()), ERROR_INVALID_ARGUMENT);
    ExpectEarlierFileOnly();
}

// A picture whose pixel (x, y) is x mod 256, y mod 256, 7, 9.
std::string PatternBmp(int width, int height)
{
    // Takes the 54 header bytes of a 1 x 1 picture, then patches its size fields below.
    std::string bytes = Bmp{.width = 1, .height = 1}.Bytes().substr(0, 54);
    // Rows are padded to a multiple of 4 bytes; width 3 gives 9 + 3 = 12, width 1 gives 3 + 3 = 6,
    // rounded down to 4.
    const std::uint32_t rowLength = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowLength * static_cast<std::uint32_t>(height);
    // Little-endian values at BMP header offsets 2 (file size), 18 (width), 22 (height) and 34
    // (image size).
    const std::uint32_t fields[][2] = {{2, 54 + imageSize}, {18, static_cast<std::uint32_t>(width)},
                                       {22, static_cast<std::uint32_t>(height)}, {34, imageSize}};
    for (const auto& field : fields) {
        for (int index = 0; index < 4; ++index) bytes[field[0] + index] = static_cast<char>(field[1] >> (8 * index));
    }
    for (int y = 0; y < height; ++y) {
        std::string row;
        // File byte 0 is x and byte 1 is y, so the readers' byte 0 and 1 hold x and y too.
        for (int x = 0; x < width; ++x) row += {static_cast<char>(x % 256), static_cast<char>(y % 256), 7};
        row.resize(rowLength, '\0');
        bytes += row;
    }
    return bytes;
}

// The mean over columns x0..x1 and rows y0..y1 of PatternBmp's alpha, the truncated mean of
// each pixel's colour bytes.
std::uint8_t PatternAlpha(int x0, int x1, int y0, int y1)
{
    int sum = 0;
    for (int y = y0; y <= y1; ++y) {
        // Each pixel's alpha, then the mean of those alphas over the window, both truncated.
        for (int x = x0; x <= x1; ++x) sum += (x % 256 + y % 256 + 7) / 3;
    }
    return static_cast<std::uint8_t>(sum / ((x1 - x0 + 1) * (y1 - y0 + 1)));
}

TEST_F(ImageFileTest, ScaledLoadsShrinkByTheFactorAndTheMaximumSize)
{
    const std::string wide = PatternBmp(512, 256);
    ImageFile::SetScaling(0.5f, 128);
    Texture unscaled;
    // Scale 0 ignores the scaling setting entirely and leaves loadedWithScaling at 0.
    ASSERT_EQ(Load("wide.bmp", wide, unscaled, 0), ERROR_NONE);
    EXPECT_EQ(unscaled.width, 512u);
    EXPECT_EQ(unscaled.height, 256u);
    EXPECT_EQ(unscaled.loadedWithScaling, 0u);

    // Factor 0.5, then 256 > 128 gives 0.25: f = 4, windows of 7 x 7 cut at the edges.
    Texture scaled;
    ASSERT_EQ(Load("wide.bmp", wide, scaled, 1), ERROR_NONE);
    ASSERT_EQ(scaled.width, 128u);
    ASSERT_EQ(scaled.height, 64u);
    EXPECT_EQ(scaled.loadedWithScaling, 1u);
    EXPECT_EQ(At(scaled, 0, 0), (Pixel{1, 1, 7, PatternAlpha(0, 3, 0, 3)})) << "columns and rows 0 to 3";
    // Output pixel 10 is centred on input 40 and row 5 on input 20, and each window reaches 3
    // pixels either side, so the means are 40 and 20.
    EXPECT_EQ(At(scaled, 10, 5), (Pixel{40, 20, 7, PatternAlpha(37, 43, 17, 23)})) << "columns 37 to 43, rows 17 to 23";
    EXPECT_EQ(At(scaled, 127, 63), (Pixel{252, 252, 7, PatternAlpha(505, 511, 505, 511)})) << "columns and rows 505 to 511";

    // Factor 1 and maximum 256: f = 1 cuts out the lower-left 256 x 256 pixels.
    ImageFile::SetScaling(1.0f, 256);
    Texture cut;
    // Factor 1 with a 300-pixel side over the maximum of 256 gives f = 1, so pixels are copied,
    // not averaged.
    ASSERT_EQ(Load("square.bmp", PatternBmp(300, 300), cut, 1), ERROR_NONE);
    ASSERT_EQ(cut.width, 256u);
    ASSERT_EQ(cut.height, 256u);
    // Copied pixel (255, 17) keeps colour 255, 17, 7 and alpha (255 + 17 + 7) / 3 = 93.
    EXPECT_EQ(At(cut, 255, 17), (Pixel{255, 17, 7, (255 + 17 + 7) / 3}));
}

TEST_F(ImageFileTest, ThinPicturesKeepAtLeastOnePixelAndSampleOnlyTheirOwnPixels)
{
    ImageFile::SetScaling(1.0f, 16);
    // The height 1000 is cut to the maximum of 16, while the width of 1 is kept.
    const ImageFile::ScaledSize narrow = ImageFile::SizeAfterScaling(1, 1000, 1);
    EXPECT_EQ(narrow.width, 1u);
    EXPECT_EQ(narrow.height, 16u);
    Texture column;
    ASSERT_EQ(Load("column.bmp", PatternBmp(1, 1000), column, 1), ERROR_NONE);
    ASSERT_EQ(column.width, 1u);
    // Alpha (0 + 15 + 7) / 3 = 7; the cut keeps row 15 itself.
    EXPECT_EQ(At(column, 0, 15), (Pixel{0, 15, 7, 7})) << "f = 1 cuts";

    // 3 x 1000 at 0.5 is 1 x 500 with f = 3: rows beyond 333 would have no samples.
    ImageFile::SetScaling(0.5f, 0);
    Texture strip;
    ASSERT_EQ(Load("strip.bmp", PatternBmp(3, 1000), strip, 1), ERROR_NONE);
    ASSERT_EQ(strip.width, 1u);
    ASSERT_EQ(strip.height, 500u);
    EXPECT_EQ(At(strip, 0, 0), (Pixel{1, 1, 7, PatternAlpha(0, 2, 0, 2)}));
    // Row 499 samples file rows 997 to 999, the last three, whose y bytes 229 to 231 average to
    // 998 % 256 = 230.
    EXPECT_EQ(At(strip, 0, 499), (Pixel{1, (997 + 998 + 999) / 3 % 256, 7, PatternAlpha(0, 2, 997, 999)}))
        << "the window stays at the last rows";
    // A single pixel stays one pixel wide however the scaling is set.
    EXPECT_EQ(ImageFile::SizeAfterScaling(1, 1, 1).width, 1u);
}

} // namespace
