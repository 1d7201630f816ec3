// The starfield and its database through a recording renderer: placement, size and colour
// of the stars, the limits, the refusals and bad records of the reader, failed reloads and
// reuse leaving nothing to draw and no primitive info behind.

#include "../render/EffectsFixture.h"

#include "assets/StarDatabase.h"
#include "assets/Starfield.h"
#include "render/Material.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using StarDatabase::Star;

// The float nearest pi / 2, used as a right ascension or a declination.
constexpr float kHalfPi = 1.5707964f;

// Each test gets its own temporary directory, named by process id and test name, so that tests and
// parallel runs never share files.
class StarfieldTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        directory = std::filesystem::temp_directory_path() /
                    ("vek_stars_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override
    {
        EffectsTest::TearDown();
        std::filesystem::remove_all(directory);
    }

    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::filesystem::path path = directory / name;
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before its path goes into a script.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string WriteStars(const std::string& name, const std::vector<Star>& stars) const
    {
        return WriteBytes(name, StarDatabase::Write(stars));
    }

    Starfield* AddStarfield(const std::string& script = "") { return Add<Starfield>("Starfield", script); }

    static std::string Load(const std::string& path) { return "LoadStars(\"" + path + "\");"; }

    static VECTOR3 Vertex(const Starfield* field, std::uint32_t index)
    {
        return PositionOf(field->GetPrimitiveInfo(), index);
    }
    // Each star is a quad of four consecutive vertices, so star s owns vertices 4s to 4s + 3 and
    // their mean is its centre; for star 1 these are vertices 4 to 7.
    static VECTOR3 Centre(const Starfield* field, std::uint32_t star)
    {
        VECTOR3 sum = VECTOR3_ZERO;
        for (std::uint32_t i = 0; i < 4; ++i) sum += Vertex(field, star * 4 + i);
        return sum * 0.25f;
    }

    std::filesystem::path directory;
};

} // namespace

TEST_F(StarfieldTest, StarsSitOnTheSphereByRightAscensionAndDeclinationSizedByMagnitude)
{
    const std::string path = WriteStars("sky.db", {{0.0f, 0.0f, 'F', 0.0f}, {kHalfPi, 0.0f, 'G', 5.4f},
                                                   {0.0f, kHalfPi * 0.5f, 'A', 3.0f}});
    Starfield* field = AddStarfield(Load(path));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(lastResult, ERROR_NONE);
    EXPECT_TRUE(Logged("Loading starfield '" + path + "'...\n"));
    EXPECT_TRUE(Logged("3 stars being used.\n"));
    ASSERT_EQ(field->StarCount(), 3u);
    const PrimitiveInfo* info = field->GetPrimitiveInfo();
    // Two triangles and six indices per quad: three stars give 6 primitives and 18 indices.
    EXPECT_EQ(info->primitiveCount, 6u);
    EXPECT_EQ(info->indexCount, 18u);
    EXPECT_EQ(info->isStatic, 1);
    EXPECT_TRUE(IsDrawable(info));
    // Magnitude 0: size 1, a quad in the x-y plane around (0, 0, 100).
    ExpectNear(Vertex(field, 0), {-1.0f, 1.0f, 100.0f});
    // Vertices 0 and 2 are opposite corners of the first quad, each 1 from the centre on both
    // axes.
    ExpectNear(Vertex(field, 2), {1.0f, -1.0f, 100.0f});
    // Right ascension pi / 2 at magnitude 5.4: (100, 0, 0) with the smallest size, 0.1.
    ExpectNear(Centre(field, 1), {100.0f, 0.0f, 0.0f});
    // Vertices 4 and 5 are adjacent corners of star 1, so their distance is a full side, twice its
    // size of 0.1.
    EXPECT_NEAR((Vertex(field, 5) - Vertex(field, 4)).Length(), 0.2f, 1e-5f);
    // Declination pi / 4 at right ascension 0 gives 100 times (0, -sin, cos) of pi / 4, which is
    // about 70.71 on each of the two axes.
    ExpectNear(Centre(field, 2), {0.0f, -70.710678f, 70.710678f});
    EXPECT_EQ(info->vertexArray->GetTexCoord(5, 0)[0], 1.0f);
    EXPECT_EQ(info->vertexArray->GetTexCoord(5, 0)[1], 0.0f);
    // Index 6 is the first of star 1's six indices and index 11 the last; they point at its
    // vertices 4 and 7.
    EXPECT_EQ(info->indices[6], 4);
    EXPECT_EQ(info->indices[11], 7);

    EXPECT_EQ(field->GetMaterial()->renderFlags, RenderFlags::ALPHABLEND);
    EXPECT_TRUE(field->HasFlag(LOCK_VIEW));
    field->Draw(renderer);
    // The whole field is one entry in the background bucket.
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_BACKGROUND), 1);
}

// Settings go into the script before the load; color is what the single star's first vertex must
// carry.
struct ColorCase {
    const char* settings;
    char spectralClass;
    VECTOR4 color;
};

// The unknown class 'x' gets the same colour as 'G', and color_scale 0 turns M white. For the last
// row, K (1, 0.7, 0.5) halfway to white gives (1, 0.85, 0.75), and times the tint (1, 0.5, 0.5,
// 0.5) that is (1, 0.425, 0.375, 0.5).
const ColorCase kColors[] = {
    {"", 'O', {0.6f, 0.6f, 1.0f, 1.0f}},
    {"", 'B', {0.7f, 0.7f, 1.0f, 1.0f}},
    {"", 'A', {0.8f, 0.8f, 1.0f, 1.0f}},
    {"", 'F', {1.0f, 1.0f, 1.0f, 1.0f}},
    {"", 'G', {1.0f, 1.0f, 0.7f, 1.0f}},
    {"", 'K', {1.0f, 0.7f, 0.5f, 1.0f}},
    {"", 'M', {1.0f, 0.7f, 0.7f, 1.0f}},
    {"", 'x', {1.0f, 1.0f, 0.7f, 1.0f}},
    {"color_scale = 0.0;", 'M', {1.0f, 1.0f, 1.0f, 1.0f}},
    {"tint = VECTOR(1, 0.5, 0.5, 1);", 'F', {1.0f, 0.5f, 0.5f, 1.0f}},
    {"tint = VECTOR(1, 0.5, 0.5, 0.5); color_scale = 0.5;", 'K', {1.0f, 0.425f, 0.375f, 0.5f}},
};

TEST_F(StarfieldTest, SpectralClassesTintTheStarsByColourScaleAndTint)
{
    for (const ColorCase& c : kColors) {
        SCOPED_TRACE(std::string(c.settings) + " class " + c.spectralClass);
        const std::string path = WriteStars("one.db", {{0.0f, 0.0f, c.spectralClass, 1.0f}});
        Starfield* field = AddStarfield(std::string(c.settings) + Load(path));
        ASSERT_NE(field->GetPrimitiveInfo(), nullptr);
        EXPECT_EQ(*field->GetPrimitiveInfo()->vertexArray->GetColor(0),
                  renderer->ColorToVertexColor(c.color.x, c.color.y, c.color.z, c.color.w));
        // Removing the field means the next AddStarfield starts from an empty starfield, as the
        // reuse test shows.
        field->RemoveFromWorld(1);
    }
}

TEST_F(StarfieldTest, LimitsDropStarsButEveryRecordIsStillChecked)
{
    const std::string path = WriteStars("sky.db", {{0.0f, 0.0f, 'F', 4.0f}, {0.0f, 0.0f, 'F', 4.5f},
                                                   {0.0f, 1.0f, 'F', 1.0f}, {0.0f, -1.0f, 'F', 1.0f}});
    // Of the four records, two survive mag_limit and dec_limit; a star dropped by a limit logs no
    // error.
    Starfield* field = AddStarfield("mag_limit = 4.0; dec_limit = 0.5; " + Load(path));
    EXPECT_EQ(field->StarCount(), 2u);
    EXPECT_TRUE(Errors().empty());
    // A magnitude beyond 8 is a bad record even when the limit would take it.
    const std::string faint = WriteStars("faint.db", {{0.0f, 0.0f, 'F', 1.0f}, {0.0f, 0.0f, 'F', 8.5f},
                                                      {0.0f, 0.0f, 'F', 1.0f}});
    Starfield* other = AddStarfield("mag_limit = 9.0; " + Load(faint));
    // Reading stops at the bad second record, so only the first star remains, although the third
    // is valid.
    EXPECT_EQ(other->StarCount(), 1u);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"*** ERROR: file error bad star data in '" + faint + "'\n"}));
}

std::vector<std::uint8_t> Bytes(const std::vector<Star>& stars) { return StarDatabase::Write(stars); }

// Overwrites bytes 5 to 8, the little-endian star count that follows the five magic bytes, and
// leaves the records untouched.
std::vector<std::uint8_t> WithCount(std::vector<std::uint8_t> bytes, std::uint32_t count)
{
    for (int i = 0; i < 4; ++i) bytes[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    return bytes;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One reader case: the bytes, the expected script result, the expected error text or null, and the
// stars that must remain.
struct ReadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ERROR_CODE result;
    const char* error;  // after "*** ERROR: file error ", with the path for %s
    std::uint32_t stars;
};

TEST_F(StarfieldTest, TheReaderRefusesBrokenDatabasesAndKeepsTheStarsBeforeABadRecord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Star> two = {{0.0f, 0.0f, 'F', 1.0f}, {1.0f, 0.5f, 'K', 2.0f}};
    std::vector<std::uint8_t> badMagic = Bytes(two);
    // Byte 4 is the last of the five magic bytes.
    badMagic[4] = '!';
    // Records are 16 bytes after the 9-byte header, so a cut at 9 + 16 + 10 keeps the first record
    // whole and breaks the second. A bad record keeps the stars before it and still yields
    // ERROR_NONE. A bad header or a count of 16001 yields ERROR_FILE and no stars. 6.3 lies just
    // beyond 2 pi, which is about 6.283.
    const ReadCase kCases[] = {
        {"good", Bytes(two), ERROR_NONE, nullptr, 2},
        {"magic", badMagic, ERROR_FILE, "invalid star database '%s'", 0},
        {"count cut short", Cut(Bytes(two), 7), ERROR_FILE, "invalid star database '%s'", 0},
        {"empty", {}, ERROR_FILE, "invalid star database '%s'", 0},
        {"too many", WithCount(Bytes(two), 16001), ERROR_FILE, "too many stars in '%s' (max 16000)", 0},
        {"record cut short", Cut(Bytes(two), 9 + 16 + 10), ERROR_NONE, "bad star data in '%s'", 1},
        {"count beyond the records", WithCount(Bytes(two), 5), ERROR_NONE, "bad star data in '%s'", 2},
        {"NaN magnitude", Bytes({two[0], {0.0f, 0.0f, 'F', nan}, two[1]}), ERROR_NONE, "bad star data in '%s'", 1},
        {"NaN declination", Bytes({two[0], two[1], {0.0f, nan, 'F', 1.0f}}), ERROR_NONE, "bad star data in '%s'", 2},
        {"infinite ascension", Bytes({{inf, 0.0f, 'F', 1.0f}}), ERROR_NONE, "bad star data in '%s'", 0},
        {"ascension beyond a turn", Bytes({two[0], {6.3f, 0.0f, 'F', 1.0f}}), ERROR_NONE, "bad star data in '%s'", 1},
        {"declination below a turn", Bytes({{0.0f, -6.3f, 'F', 1.0f}}), ERROR_NONE, "bad star data in '%s'", 0},
    };
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clearing the log leaves Errors() with only this case's lines.
        EffectsLog().clear();
        const std::string path = WriteBytes("case.db", c.bytes);
        Starfield* field = AddStarfield(Load(path));
        EXPECT_EQ(lastResult, c.result);
        EXPECT_EQ(field->StarCount(), c.stars);
        // Primitive info exists exactly when at least one star remains.
        EXPECT_EQ(field->GetPrimitiveInfo() != nullptr, c.stars != 0);
        std::vector<std::string> expected;
        if (c.error != nullptr) {
            std::string text = c.error;
            // Only the first %s is replaced, and each message has just one.
            text.replace(text.find("%s"), 2, path);
            expected.push_back("*** ERROR: file error " + text + "\n");
        }
        EXPECT_EQ(Errors(), expected);
        field->RemoveFromWorld(1);
    }
    EffectsLog().clear();
    // A file that does not exist fails the load with ERROR_FILE and leaves nothing to draw.
    Starfield* field = AddStarfield(Load((directory / "missing.db").string()));
    EXPECT_EQ(lastResult, ERROR_FILE);
    EXPECT_EQ(field->GetPrimitiveInfo(), nullptr);
}

TEST_F(StarfieldTest, ExactlyTheLargestDatabaseLoads)
{
    // kMaxStars records, one fewer than the refused 16001; at four vertices per star that is 64000
    // vertices.
    const std::vector<Star> stars(StarDatabase::kMaxStars, Star{0.5f, 0.25f, 'G', 2.0f});
    Starfield* field = AddStarfield(Load(WriteStars("full.db", stars)));
    EXPECT_EQ(lastResult, ERROR_NONE);
    EXPECT_EQ(field->StarCount(), StarDatabase::kMaxStars);
    EXPECT_EQ(field->GetPrimitiveInfo()->vertexArray->Count(), 64000u);
    EXPECT_TRUE(IsDrawable(field->GetPrimitiveInfo()));
}

// A failed reload shows nothing, and the device reset that follows rebuilds no primitive
// info over arrays that are gone.
TEST_F(StarfieldTest, AFailedReloadShowsNothingAndLeavesNoPrimitiveInfoBehind)
{
    const int before = PrimitiveInfosRebuilt();
    const std::string good = WriteStars("sky.db", {{0.0f, 0.0f, 'F', 1.0f}});
    Starfield* field = AddStarfield(Load(good) + Load(good));
    ASSERT_EQ(field->StarCount(), 1u);
    // Loading the same file twice raises PrimitiveInfosRebuilt by only one, so a reload replaces
    // the earlier entry instead of adding to it.
    EXPECT_EQ(PrimitiveInfosRebuilt(), before + 1);
    // Nine bytes with the wrong magic and a count of one, run as a further script on the same
    // field.
    EXPECT_EQ(Run(field, Load(WriteBytes("broken.db", {'n', 'o', 'p', 'e', 0, 1, 0, 0, 0}))), ERROR_FILE);
    EXPECT_EQ(field->StarCount(), 0u);
    EXPECT_EQ(field->GetPrimitiveInfo(), nullptr);
    // The failed reload takes its entry away again, leaving the count where it stood before the
    // test.
    EXPECT_EQ(PrimitiveInfosRebuilt(), before);
    field->Draw(renderer);
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_BACKGROUND), 0);
}

TEST_F(StarfieldTest, AReusedStarfieldStartsEmptyWithItsMaterialKept)
{
    Starfield* field = AddStarfield("size_scale = 3.0; " + Load(WriteStars("sky.db", {{0.0f, 0.0f, 'F', 1.0f}})));
    Material* material = field->GetMaterial();
    ASSERT_EQ(field->StarCount(), 1u);
    field->RemoveFromWorld(1);
    // After removal, AddStarfield hands back the same object: it has no stars, but its material is
    // kept.
    Starfield* again = AddStarfield();
    ASSERT_EQ(again, field);
    EXPECT_EQ(again->StarCount(), 0u);
    EXPECT_EQ(again->GetPrimitiveInfo(), nullptr);
    EXPECT_EQ(again->GetMaterial(), material);
    again->Draw(renderer);
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_BACKGROUND), 0);
}

TEST_F(StarfieldTest, ScalesBeyondTheFloatsLeaveTheStarsOut)
{
    const std::string path = WriteStars("sky.db", {{0.0f, 0.0f, 'F', 1.0f}, {1.0f, 0.0f, 'F', 1.0f}});
    // 1e39 is beyond the largest float, about 3.4e38, so neither star is kept.
    Starfield* field = AddStarfield("size_scale = 1.0e39; " + Load(path));
    EXPECT_EQ(field->StarCount(), 0u);
    EXPECT_EQ(field->GetPrimitiveInfo(), nullptr);
}

TEST(StarDatabaseFormat, WrittenDatabasesReadBackExactly)
{
    const std::vector<Star> stars = {{1.0f, -0.5f, 'B', -1.46f}, {6.0f, 1.5f, 'M', 7.9f}};
    const std::vector<std::uint8_t> bytes = StarDatabase::Write(stars);
    // Nine header bytes, five of magic and four of count, then 16 bytes per star.
    ASSERT_EQ(bytes.size(), 9u + 32u);
    // The five compared bytes include the terminating zero of the string literal.
    EXPECT_EQ(std::memcmp(bytes.data(), "vek*", 5), 0);
    std::vector<Star> read;
    ASSERT_EQ(StarDatabase::Parse(bytes.data(), bytes.size(), read), StarDatabase::Status::VALID);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].rightAscension, 6.0f);
    EXPECT_EQ(read[1].declination, 1.5f);
    EXPECT_EQ(read[1].spectralClass, 'M');
    EXPECT_EQ(read[0].magnitude, -1.46f);
}
