/*
 * Tests the engine log and BaseError and FatalError: which messages pass the level and special
 * mask, how error lines are formatted and cut, where text goes (sink, console flag, log file), and
 * how a log file name is resolved against the top of ContentDirectoryStack. Each test routes
 * output to Capture, which stores every text with its console flag in g_captured. SetUp installs
 * the sink and clears the directory stack; TearDown restores the sink, level, special mask and log
 * file, so each test starts from the same settings. Files go to a temporary directory named after
 * the process id.
 */
#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Captured {
    std::string text;
    bool toConsole;
};
std::vector<Captured> g_captured;

void Capture(const char* text, bool toConsole) { g_captured.push_back({text, toConsole}); }

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_captured.clear();
        Vek::Log::SetSink(Capture);
        directory = std::filesystem::temp_directory_path() / ("vek_log_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        ContentDirectoryStack::Clear();
    }
    void TearDown() override
    {
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        ContentDirectoryStack::Push("");
        Vek::Log::SetLogFile("");  // no file: "/" joined with "" is a directory, not writable
        ContentDirectoryStack::Clear();
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path directory;
};

TEST_F(LogTest, InitialSettingsPassOnlyForcedMessagesAndErrors)
{
    Vek::Log::Message(Vek::LOG_LOW, "quiet\n");
    Vek::Log::Message(Vek::LOG_FORCED, "forced\n");
    // At LOG_FORCED with LOG_SPECIAL_BASE_ERRORS, the settings TearDown restores, LOW is dropped
    // while errors pass.
    BaseError(ERROR_SYNTAX, "'%s'", "x");
    ASSERT_EQ(g_captured.size(), 2u);
    EXPECT_EQ(g_captured[0].text, "forced\n");
    EXPECT_EQ(g_captured[1].text, "*** ERROR: syntax error 'x'\n");
    // Error lines are sent to the console.
    EXPECT_TRUE(g_captured[1].toConsole);
}

struct ErrorLineCase {
    int code;
    const char* expected;
};

TEST_F(LogTest, ErrorLinesShowTheCodeTextThenTheDetail)
{
    const ErrorLineCase cases[] = {
        {0, "*** ERROR: no error d\n"},
        {1, "*** ERROR:  d\n"},  // a general failure has an empty text: two blanks
        {2, "*** ERROR: out of memory d\n"},
        {3, "*** ERROR: file error d\n"},
        {4, "*** ERROR: syntax error d\n"},
        {5, "*** ERROR: invalid argument d\n"},
        {6, "*** ERROR: not supported on this OS d\n"},
        {7, "*** ERROR: ? d\n"},
        {-1, "*** ERROR: ? d\n"},
    };
    for (const ErrorLineCase& c : cases) {
        g_captured.clear();
        // BaseError returns the code it was given; codes above 6 or below 0 print "?".
        EXPECT_EQ(BaseError(static_cast<ERROR_CODE>(c.code), "d"), c.code);
        ASSERT_EQ(g_captured.size(), 1u);
        EXPECT_EQ(g_captured[0].text, c.expected) << "code " << c.code;
    }
    g_captured.clear();
    BaseError(ERROR_FAILED, "CreateComponent '%s' not valid", "WINDOW");
    // The detail is formatted printf-style after the code's text.
    EXPECT_EQ(g_captured.at(0).text, "*** ERROR:  CreateComponent 'WINDOW' not valid\n");
}

TEST_F(LogTest, SpecialMaskSilencesAndRestoresErrorsWithoutTouchingTheLevel)
{
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);
    Vek::Log::SetSpecialMask(0);
    BaseError(ERROR_SYNTAX, "gone");
    // With mask 0 errors are dropped, even at LOG_MEDIUM.
    EXPECT_TRUE(g_captured.empty());
    // OR-ing the bit back in keeps any other mask bits.
    Vek::Log::SetSpecialMask(Vek::Log::SpecialMask() | LOG_SPECIAL_BASE_ERRORS);
    BaseError(ERROR_SYNTAX, "back");
    EXPECT_EQ(g_captured.size(), 1u);
    EXPECT_EQ(Vek::Log::Level(), Vek::LOG_MEDIUM);
}

TEST_F(LogTest, LevelsFilterAndOnlyImportantMessagesReachTheConsole)
{
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);
    Vek::Log::Message(Vek::LOG_LOW, "low\n");
    Vek::Log::Message(Vek::LOG_MEDIUM, "medium\n");
    Vek::Log::Message(Vek::LOG_HIGH, "high\n");
    ASSERT_EQ(g_captured.size(), 2u);
    // Of the three messages only two pass at LOG_MEDIUM; the first of them goes to the console and
    // the second does not.
    EXPECT_TRUE(g_captured[0].toConsole);
    EXPECT_FALSE(g_captured[1].toConsole);
}

TEST_F(LogTest, LongMessagesAndDetailsAreCut)
{
    const std::string longText(2000, 'm');
    Vek::Log::Message(Vek::LOG_FORCED, "%s", longText.c_str());
    // A message is cut to 1023 characters, an error detail to 255.
    EXPECT_EQ(g_captured.at(0).text.size(), 1023u);
    g_captured.clear();
    BaseError(ERROR_FAILED, "%s", longText.c_str());
    EXPECT_EQ(g_captured.at(0).text, "*** ERROR:  " + std::string(255, 'm') + "\n");
}

TEST_F(LogTest, LogFileIsEmptiedOnSetAndAppendedOneMessageAtATime)
{
    ContentDirectoryStack::Push(directory.c_str());
    const auto logPath = directory / "engine.log";
    { std::ofstream(logPath) << "old content"; }
    // The name resolves against the top of the directory stack, and setting it empties the
    // existing file.
    Vek::Log::SetLogFile("engine.log");
    EXPECT_EQ(ReadFile(logPath), "");
    Vek::Log::Message(Vek::LOG_FORCED, "one\n");
    BaseError(ERROR_FILE, "could not open '%s'", "x");
    // Each message is appended at once, so the file can be read between calls.
    EXPECT_EQ(ReadFile(logPath), "one\n*** ERROR: file error could not open 'x'\n");
    // Messages for a named file go there and to the sink, never to the console.
    const auto otherPath = directory / "other.log";
    Vek::Log::Message(otherPath.c_str(), Vek::LOG_FORCED, "elsewhere\n");
    EXPECT_EQ(ReadFile(otherPath), "elsewhere\n");
    EXPECT_FALSE(g_captured.back().toConsole);
}

TEST_F(LogTest, LogFileNameIsCutTo255Characters)
{
    ContentDirectoryStack::Push(directory.c_str());
    const std::string longName(300, 'f');
    Vek::Log::SetLogFile(longName.c_str());
    // The stored name keeps 255 of the 300 characters.
    EXPECT_EQ(std::string(Vek::Log::LogFile()).size(), 255u);
}

TEST_F(LogTest, UnwritableLogFileStillReachesTheSink)
{
    // The directory does not exist, so the log file cannot be opened, yet the sink still gets the
    // message.
    ContentDirectoryStack::Push((directory / "missing-directory").c_str());
    Vek::Log::SetLogFile("engine.log");
    Vek::Log::Message(Vek::LOG_FORCED, "still here\n");
    EXPECT_EQ(g_captured.back().text, "still here\n");
}

TEST(FatalError, LogsDetailFirstAndEndsTheProcessWithTheCode)
{
    // EXPECT_EXIT runs the block in a child process; the sink writes to stderr so the pattern can
    // match the fatal line, detail then " - ", and the child must exit with code 1.
    EXPECT_EXIT(
        {
            Vek::Log::SetLevel(Vek::LOG_LOW);
            Vek::Log::SetSink([](const char* text, bool) { std::fputs(text, stderr); });
            FatalError(ERROR_FAILED, "Engine already instanciated");
        },
        testing::ExitedWithCode(1), "\\*\\*\\* FATAL ERROR: Engine already instanciated - \n");
}

} // namespace
