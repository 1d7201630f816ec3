/*
 * Checks the string helpers for paths and text. It covers which part of a path IsolateFilename,
 * IsolateDirectory and IsolateExtension keep, and how MergePathAndFilename and JoinPath join and
 * cut at 255 characters. It also checks MakeString's 511-character limit and the conversion of
 * wide text to UTF-8 within a fixed buffer.
 */
#include "core/PathUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One IsolateFilename case. path is a raw pointer, so the string it points at must outlive the
// parameterised instantiation.
struct FilenameCase {
    const char* path;
    int keepExtension;
    std::string expected;
};

class IsolateFilenameTest : public testing::TestWithParam<FilenameCase> {};

TEST_P(IsolateFilenameTest, CollectsTheLastComponent)
{
    EXPECT_EQ(IsolateFilename(GetParam().path, GetParam().keepExtension), GetParam().expected);
}

// Kept at namespace scope so the c_str() pointers stored in the cases stay valid while the tests
// run.
const std::string k70(70, 'n');
const std::string kLongDirectory = std::string(64, 'd') + "/file.bmp";

INSTANTIATE_TEST_SUITE_P(
    PathUtils, IsolateFilenameTest,
    testing::Values(FilenameCase{"C:\\maps\\valley.old.bmp", 0, "valley"},
                    FilenameCase{"C:\\maps\\valley.old.bmp", 1, "valley.old.bmp"},
                    FilenameCase{"/home/artist/maps/valley.bmp", 0, "valley"},
                    FilenameCase{"maps\\mixed/seps.bmp", 1, "seps.bmp"},
                    FilenameCase{"plain", 0, "plain"},
                    FilenameCase{"dir/", 1, ""},
                    FilenameCase{k70.c_str(), 1, std::string(63, 'n')},
                    // Collection stops after 63 characters, even inside a directory name.
                    FilenameCase{kLongDirectory.c_str(), 1, std::string(63, 'd')}));

TEST(PathUtils, IsolateDirectoryCutsAtTheLastSeparator)
{
    EXPECT_STREQ(IsolateDirectory("C:\\maps\\valley.bmp"), "C:\\maps");
    EXPECT_STREQ(IsolateDirectory("/srv/maps/valley.bmp"), "/srv/maps");
    // With no separator the directory is empty, not the input.
    EXPECT_STREQ(IsolateDirectory("valley.bmp"), "");
    const std::string longPath = std::string(300, 'a') + "/b";
    EXPECT_STREQ(IsolateDirectory(longPath.c_str()), "");  // cut to 255 first: no separator is left
}

TEST(PathUtils, IsolateExtensionIsTheLastThreeCharacters)
{
    EXPECT_STREQ(IsolateExtension("terrain.BMP"), "BMP");
    // A name shorter than three characters comes back whole.
    EXPECT_STREQ(IsolateExtension("ab"), "ab");
}

TEST(PathUtils, MergePathAndFilenameJoinsWithASlashAndCuts)
{
    EXPECT_STREQ(MergePathAndFilename("data", "menu.vek"), "data/menu.vek");
    // The slash is added even when the path already ends in one.
    EXPECT_STREQ(MergePathAndFilename("./", "menu.vek"), ".//menu.vek");
    const std::string longPath(300, 'p');
    EXPECT_EQ(std::string(MergePathAndFilename(longPath.c_str(), "x")).size(), 255u);
}

struct JoinCase {
    std::string directory;
    std::string name;
    std::string expected;
    bool fits;
};

TEST(PathUtils, JoinPathKeepsAbsoluteNamesAndAddsNothingForAnEmptyDirectory)
{
    const std::string longName(300, 'n');
    // A name starting with '/' replaces the directory, and an empty directory adds no slash. 127 +
    // 1 + 127 = 255 characters still fit; one more character is cut to 255 and reports fits =
    // false.
    const std::vector<JoinCase> cases = {
        {"data", "menu.vek", "data/menu.vek", true},
        {"./", "menu.vek", ".//menu.vek", true},  // as MergePathAndFilename joins
        {"data", "/srv/menu.vek", "/srv/menu.vek", true},
        {"", "menu.vek", "menu.vek", true},
        {"", "", "", true},
        {"data", "\\levels\\menu.vek", "data/\\levels\\menu.vek", true},  // a backslash is not absolute here
        {std::string(127, 'd'), std::string(127, 'n'), std::string(127, 'd') + "/" + std::string(127, 'n'), true},
        {std::string(127, 'd'), std::string(128, 'n'), (std::string(127, 'd') + "/" + std::string(128, 'n')).substr(0, 255),
         false},
        {"data", "/" + longName, ("/" + longName).substr(0, 255), false},
    };
    for (const JoinCase& c : cases) {
        // The flag starts as the opposite of the expected answer, so the check fails if JoinPath
        // leaves it unset.
        bool fits = !c.fits;
        EXPECT_EQ(JoinPath(c.directory.c_str(), c.name.c_str(), &fits), c.expected) << c.directory << " + " << c.name;
        EXPECT_EQ(fits, c.fits) << c.directory << " + " << c.name;
    }
    // A null directory acts as an empty one, and a null name leaves only the directory and the
    // slash.
    EXPECT_STREQ(JoinPath(nullptr, "menu.vek"), "menu.vek");
    EXPECT_STREQ(JoinPath("data", nullptr), "data/");
}

TEST(PathUtils, MakeStringCutsAt511Characters)
{
    const std::string longText(600, 'x');
    EXPECT_EQ(std::string(MakeString("%s", longText.c_str())).size(), 511u);
    EXPECT_STREQ(MakeString("%d-%s", 7, "up"), "7-up");
}

TEST(PathUtils, WideTextBecomesUtf8WithinTheBuffer)
{
    char out[8];
    // h, é and € take 1 + 2 + 3 bytes, so with the terminator the 7 bytes fit in 8.
    wchar2TCHAR(L"h\u00e9\u20ac", out, sizeof out);
    EXPECT_STREQ(out, "h\xc3\xa9\xe2\x82\xac");
    char tight[4];
    wchar2TCHAR(L"h\u20ac", tight, sizeof tight);  // the euro sign needs 3 more bytes than fit
    // The euro sign is left out whole, so no partial UTF-8 sequence is written.
    EXPECT_STREQ(tight, "h");
}

} // namespace
