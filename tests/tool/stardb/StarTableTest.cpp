// vek_stardb: the star table it reads, its refusals, and the database the real program
// writes, read back by the engine's reader; the shipped sample is what the program makes of
// the shipped table.

#include "StarTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

// A missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(StarTable, ReadsHoursDegreesMagnitudeAndClassSkippingCommentsAndBlankLines)
{
    std::vector<StarDatabase::Star> stars;
    std::string error;
    // The input covers a comment line, a blank line, leading spaces, a lowercase class and a CRLF
    // line ending.
    ASSERT_TRUE(StarTable::Parse("# name: Sirius, Vega\n\n6  -45  -1.46  a\n  18 90 0.03 A\r\n", stars, error)) << error;
    ASSERT_EQ(stars.size(), 2u);
    // 6 hours times 2π/24 gives π/2, about 1.5707964 radians.
    EXPECT_FLOAT_EQ(stars[0].rightAscension, 1.5707964f);
    // -45 degrees is -π/4.
    EXPECT_FLOAT_EQ(stars[0].declination, -0.78539819f);
    EXPECT_FLOAT_EQ(stars[0].magnitude, -1.46f);
    EXPECT_EQ(stars[0].spectralClass, 'A');
    // 18 hours gives 3π/2, and 90 degrees gives π/2.
    EXPECT_FLOAT_EQ(stars[1].rightAscension, 4.712389f);
    EXPECT_FLOAT_EQ(stars[1].declination, 1.5707964f);
}

struct BadTable {
    const char* text;
    const char* error;
};

const BadTable kBadTables[] = {
    {"1 2 3\n", "line 1: expected four fields: right ascension, declination, magnitude, class"},
    {"1 2 3 A B\n", "line 1: expected four fields: right ascension, declination, magnitude, class"},
    {"# ok\n25 0 1 A\n", "line 2: right ascension '25' is not 0 to 24 hours"},
    {"1 95 1 A\n", "line 1: declination '95' is not -90 to 90 degrees"},
    {"1 nan 1 A\n", "line 1: declination 'nan' is not -90 to 90 degrees"},
    {"1 0 8.5 A\n", "line 1: magnitude '8.5' is not a number of at most 8"},
    {"1 0 1e39 A\n", "line 1: magnitude '1e39' is not a number of at most 8"},
    {"1 0 1x G\n", "line 1: magnitude '1x' is not a number of at most 8"},
    {"1 0 1 G2\n", "line 1: class 'G2' is not one letter"},
};

TEST(StarTable, RefusesBadLinesNamingTheLine)
{
    for (const BadTable& table : kBadTables) {
        SCOPED_TRACE(table.text);
        std::vector<StarDatabase::Star> stars;
        std::string error;
        EXPECT_FALSE(StarTable::Parse(table.text, stars, error));
        EXPECT_EQ(error, table.error);
    }
    std::string many;
    // Writes kMaxStars + 1 lines, so the refusal names the first line past the limit.
    for (std::uint32_t i = 0; i <= StarDatabase::kMaxStars; ++i) many += "1 0 1 F\n";
    std::vector<StarDatabase::Star> stars;
    std::string error;
    EXPECT_FALSE(StarTable::Parse(many, stars, error));
    EXPECT_EQ(error, "line 16001: more than 16000 stars");
}

TEST(StarTableProgram, WritesADatabaseTheReaderTakesAndReportsBadTables)
{
    // The process id keeps parallel test processes out of each other's directories.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("vek_stardb_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "stars.txt") << "6.7525 -16.716 -1.46 A\n18.616 38.784 0.03 A\n";
    std::ofstream(directory / "bad.txt") << "6.7525 -16.716 -1.46\n";
    const std::string program = VEK_STARDB_PATH;
    const std::string run = program + " " + (directory / "stars.txt").string() + " " + (directory / "stars.db").string();
    // std::system returns 0 only when the program exits with status 0.
    EXPECT_EQ(std::system((run + " > /dev/null").c_str()), 0);
    const std::vector<std::uint8_t> bytes = ReadBytes(directory / "stars.db");
    std::vector<StarDatabase::Star> stars;
    EXPECT_EQ(StarDatabase::Parse(bytes.data(), bytes.size(), stars), StarDatabase::Status::VALID);
    EXPECT_EQ(stars.size(), 2u);

    const std::string bad = program + " " + (directory / "bad.txt").string() + " " + (directory / "bad.db").string();
    EXPECT_NE(std::system((bad + " 2> /dev/null").c_str()), 0);
    // A refused table must leave no partial database behind.
    EXPECT_FALSE(std::filesystem::exists(directory / "bad.db"));
    // Run with no arguments at all, the program must fail.
    EXPECT_NE(std::system((program + " 2> /dev/null").c_str()), 0);
    std::filesystem::remove_all(directory);
}

TEST(StarTableProgram, TheShippedSampleIsTheShippedTableConverted)
{
    const std::filesystem::path content = VEK_CONTENT_DIR;
    std::ifstream table(content / "samples" / "stars.txt");
    const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
    std::vector<StarDatabase::Star> stars;
    std::string error;
    ASSERT_TRUE(StarTable::Parse(text, stars, error)) << error;
    EXPECT_GE(stars.size(), 20u);
    // Compared byte for byte, so the shipped database must be exactly what Write makes of the
    // shipped table.
    EXPECT_EQ(ReadBytes(content / "samples" / "stars.db"), StarDatabase::Write(stars));
}
