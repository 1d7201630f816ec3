/*
 * Tests ContentFile reading, skipping, string reading, writing and failure handling against a
 * 22-byte fixture. Each test gets a fresh temporary directory named from the process id and the
 * test name. SetUp opens `file` for reading on the fixture, so tests start at position 0. Several
 * tests reopen the same handle to check that Open resets the position and the end state.
 */
#include "script/ContentFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// strings.bin holds "abc\0", "a longer name\0" and "tail" without a NUL: 22 bytes.
const std::string STRINGS_FILE = std::string(VEK_TEST_FIXTURES) + "/strings.bin";
// 4 + 14 + 4: "abc" and "a longer name" with their NULs, then "tail".
constexpr long STRINGS_SIZE = 22;

class ContentFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep directories apart when tests or test processes run
        // side by side.
        directory = std::filesystem::temp_directory_path() /
                    ("vek_content_file_" + std::to_string(::getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        ASSERT_EQ(file.Open(STRINGS_FILE.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory;
    ContentFile file;
};

TEST_F(ContentFileTest, ReadsExactlyWhatIsThereAndFailsPastTheEnd)
{
    // One spare byte lets the read of STRINGS_SIZE + 1 bytes fit the buffer.
    char bytes[STRINGS_SIZE + 1] = {};
    ASSERT_EQ(file.Read(bytes, 4), ERROR_NONE);
    EXPECT_EQ(std::memcmp(bytes, "abc\0", 4), 0);
    ASSERT_EQ(file.Read(bytes, STRINGS_SIZE - 4), ERROR_NONE);
    EXPECT_FALSE(file.AtEnd()) << "the end is met by a read that comes up short, not before";
    EXPECT_EQ(file.Read(bytes, 1), ERROR_FILE);
    EXPECT_TRUE(file.AtEnd());

    ASSERT_EQ(file.Open(STRINGS_FILE.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    EXPECT_FALSE(file.AtEnd()) << "reopening starts afresh";
    EXPECT_EQ(file.Read(bytes, STRINGS_SIZE + 1), ERROR_FILE) << "a short read is a failure";
    EXPECT_TRUE(file.AtEnd());
}

TEST_F(ContentFileTest, SkipsForwardButNotBeyondTheEnd)
{
    EXPECT_EQ(file.Remaining(), static_cast<std::size_t>(STRINGS_SIZE));
    // 18 = 4 + 14, the first byte of "tail".
    ASSERT_EQ(file.Skip(18), ERROR_NONE);
    EXPECT_EQ(file.Position(), 18);
    EXPECT_EQ(file.Remaining(), static_cast<std::size_t>(STRINGS_SIZE - 18));
    char tail[4];
    ASSERT_EQ(file.Read(tail, 4), ERROR_NONE);
    EXPECT_EQ(std::memcmp(tail, "tail", 4), 0);
    EXPECT_EQ(file.Skip(0), ERROR_NONE);

    ASSERT_EQ(file.Open(STRINGS_FILE.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    ASSERT_EQ(file.Skip(STRINGS_SIZE), ERROR_NONE) << "up to the end is fine";
    ASSERT_EQ(file.Open(STRINGS_FILE.c_str(), ContentFile::MODE_READ), ERROR_NONE);
    ASSERT_EQ(file.Skip(10), ERROR_NONE);
    // 10 + 13 = 23 runs past the 22-byte end. The skip fails but still leaves the position at the
    // end.
    EXPECT_EQ(file.Skip(13), ERROR_FILE);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Position(), STRINGS_SIZE);
    EXPECT_EQ(file.Remaining(), 0u);
    EXPECT_EQ(file.Read(tail, 1), ERROR_FILE);
}

TEST_F(ContentFileTest, ReadsNulTerminatedStringsWithinTheBuffer)
{
    char text[32];
    ASSERT_EQ(file.ReadString(text, sizeof text), ERROR_NONE);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(file.Position(), 4);

    // A string longer than the buffer is cut; exactly the buffer's size is consumed.
    char shortBuffer[6];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    // Six bytes are consumed: "a lon" plus the NUL written over the 'g'. The next string therefore
    // starts at "er name".
    ASSERT_EQ(file.ReadString(shortBuffer, sizeof shortBuffer), ERROR_NONE);
    EXPECT_STREQ(shortBuffer, "a lon");
    EXPECT_EQ(file.Position(), 4 + 6);
    ASSERT_EQ(file.ReadString(text, sizeof text), ERROR_NONE);
    EXPECT_STREQ(text, "er name") << "the byte in the last place was overwritten by the NUL";

    // The end of the file before the NUL is a failure; the buffer still ends in NUL.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(file.ReadString(text, sizeof text), ERROR_FILE);
    EXPECT_STREQ(text, "tail");
    // A zero-size buffer has no room even for the NUL and is rejected as an argument error.
    EXPECT_EQ(file.ReadString(text, 0), ERROR_INVALID_ARGUMENT);
}

TEST_F(ContentFileTest, WritesAndReadsBackThroughBackslashPaths)
{
    // The file is written through a backslash path and read back through a '/' path, so
    // backslashes must act as separators. Path() still reports the string exactly as given.
    const std::string windowsStyle = directory.string() + "\\written.bin";
    ContentFile output;
    ASSERT_EQ(output.Open(windowsStyle.c_str(), ContentFile::MODE_WRITE), ERROR_NONE);
    EXPECT_STREQ(output.Path(), windowsStyle.c_str());
    ASSERT_EQ(output.Write("hello\0", 6), ERROR_NONE);
    char ignored;
    EXPECT_EQ(output.Read(&ignored, 1), ERROR_FILE) << "a file opened for writing cannot be read";
    output.Close();
    EXPECT_FALSE(output.IsOpen());
    EXPECT_STREQ(output.Path(), "");

    ASSERT_EQ(output.Open((directory / "written.bin").c_str(), ContentFile::MODE_READ), ERROR_NONE);
    char text[8];
    ASSERT_EQ(output.ReadString(text, sizeof text), ERROR_NONE);
    EXPECT_STREQ(text, "hello");
}

TEST_F(ContentFileTest, ClosedAndUnopenedHandlesFailQuietly)
{
    ContentFile unopened;
    unopened.Close();
    char byte;
    EXPECT_EQ(unopened.Read(&byte, 1), ERROR_FILE);
    EXPECT_EQ(unopened.Write("x", 1), ERROR_FILE);
    EXPECT_EQ(unopened.Skip(1), ERROR_FILE);
    EXPECT_EQ(unopened.Remaining(), 0u);
    // A missing file and an empty path both give ERROR_FILE.
    EXPECT_EQ(unopened.Open((directory / "missing.bin").c_str(), ContentFile::MODE_READ), ERROR_FILE);
    EXPECT_EQ(unopened.Open("", ContentFile::MODE_READ), ERROR_FILE);

    // The already-open fixture handle is reopened on a missing file to see what the failed open
    // leaves behind.
    EXPECT_EQ(file.Open((directory / "missing.bin").c_str(), ContentFile::MODE_READ), ERROR_FILE);
    EXPECT_FALSE(file.IsOpen()) << "a failed open leaves nothing of the previous file open";
}

} // namespace
