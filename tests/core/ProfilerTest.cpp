/*
 * Drives ProfileScope with a fake clock and reads the report that Profiler writes through the log
 * sink once the outermost scope closes. Each test nests scopes, advances g_now inside them through
 * Spend, and compares the collected pieces. The pieces are a header, one piece per node with its
 * share of its parent, its largest share in one parent run and its most calls in one run, plus
 * newline and tab pieces for structure. The level given to Profiler::SetLevel decides which scopes
 * are measured.
 */
#include "core/Profiler.h"

#include "core/Log.h"
#include "core/TickCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_pieces;
// Log sink that keeps each piece of text separately, so tests can compare the report piece by
// piece.
void Collect(const char* text, bool /*toConsole*/) { g_pieces.emplace_back(text); }

std::uint32_t g_now = 0;
// Tick source for the profiler. It returns g_now, which only Spend and the tests change.
std::uint32_t Now() { return g_now; }

// Time stands still unless a test moves it; the report is collected piece by piece.
class ProfilerTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        // Installed before any scope opens, so every start and stop reads the fake clock.
        SetTickCountSource(Now);
        g_pieces.clear();
        Vek::Log::SetLevel(Vek::LOG_LOW);
        Vek::Log::SetSink(Collect);
    }
    void TearDown() override
    {
        // Restores the sink, the levels and the clock, so later tests in the binary neither write
        // into g_pieces nor read g_now.
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Profiler::SetLevel(PROFILE_NEVER);
        SetTickCountSource(nullptr);
    }

    // Runs a scope of the given level and name for the given milliseconds.
    static void Spend(int level, const char* name, std::uint32_t milliseconds)
    {
        ProfileScope scope(level, name);
        // Time passes while the scope is open. Its destructor runs after this line, so the scope
        // records exactly the given milliseconds.
        g_now += milliseconds;
    }
};

using Pieces = std::vector<std::string>;

bool EndsWith(const std::string& text, const std::string& tail)
{
    // Only the tail is checked, because the leading percentage depends on the time since the
    // profiler started.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(ProfilerTest, ScopesAboveTheProfileLevelAreNotMeasured)
{
    Profiler::SetLevel(PROFILE_NEVER);
    {
        ProfileScope engine(PROFILE_NEVER, "VekEngine");
        // Both children have levels above PROFILE_NEVER, so neither is measured.
        Spend(PROFILE_LOW, "VekEngine::Update", 5);
        Spend(PROFILE_MEDIUM, "World::Update", 5);
    }
    // Only the node the outermost scope left under the root, without counts.
    EXPECT_EQ(g_pieces, (Pieces{"\nPROFILE SESSION:", "\n", "\n", "\n"}));

    g_pieces.clear();
    Profiler::SetLevel(PROFILE_LOW);
    {
        ProfileScope engine(PROFILE_NEVER, "VekEngine");
        Spend(PROFILE_LOW, "VekEngine::Update", 5);
        Spend(PROFILE_MEDIUM, "World::Update", 5);
    }
    ASSERT_EQ(g_pieces.size(), 6u);
    // Update took 5 of the 10 ms since the profiler started, hence 50%. World::Update, at
    // PROFILE_MEDIUM, is above PROFILE_LOW and gets no line.
    EXPECT_TRUE(EndsWith(g_pieces[3], "% VekEngine::Update (max: 50.00%, max calls: 1) ")) << g_pieces[3];
    EXPECT_EQ(g_pieces[4], "\n");
}

TEST_F(ProfilerTest, ReportShowsShareOfParentAndMaximaPerParentRun)
{
    Profiler::SetLevel(PROFILE_HIGH);
    {
        ProfileScope engine(PROFILE_NEVER, "Engine");
        {
            ProfileScope frame(PROFILE_LOW, "Frame");
            Spend(PROFILE_MEDIUM, "Update", 30);
            Spend(PROFILE_MEDIUM, "Draw", 10);
            Spend(PROFILE_MEDIUM, "Draw", 10);
        }
        {
            ProfileScope frame(PROFILE_LOW, "Frame");
            Spend(PROFILE_MEDIUM, "Update", 10);
            Spend(PROFILE_MEDIUM, "Draw", 30);
        }
        g_now += 10;
    }
    // Frames took 50 + 40 = 90 of the engine's 100 ms in its single run, with two calls in that
    // run, so Frame shows a maximum of 90% and 2 calls.
    ASSERT_EQ(g_pieces.size(), 12u);
    EXPECT_EQ((Pieces{g_pieces.begin(), g_pieces.begin() + 3}), (Pieces{"\nPROFILE SESSION:", "\n", "\n"}))
        << "the outermost scope's own node has no counts";
    // The top level is measured against the time since the profiler started.
    EXPECT_TRUE(EndsWith(g_pieces[3], "% Frame (max: 90.00%, max calls: 2) ")) << g_pieces[3];
    // Update is (30 + 10) / 90 = 44.44%, with a maximum of 30 / 50 = 60% in the first frame. Draw
    // is 50 / 90 = 55.56%, with a maximum of 30 / 40 = 75% in the second frame and two calls in
    // the first.
    EXPECT_EQ((Pieces{g_pieces.begin() + 4, g_pieces.end()}),
              (Pieces{"\n", "\t", "44.44% Update (max: 60.00%, max calls: 1) ", "\n", "\t",
                      "55.56% Draw (max: 75.00%, max calls: 2) ", "\n", "\n"}));
}

TEST_F(ProfilerTest, RecursionAndOverlongNamesFoldIntoOneNode)
{
    Profiler::SetLevel(PROFILE_LOW);
    const std::string longName(40, 'n');
    {
        ProfileScope engine(PROFILE_NEVER, "Engine");
        {
            ProfileScope outer(PROFILE_LOW, "Walk");
            Spend(PROFILE_LOW, "Walk", 10);
        }
        Spend(PROFILE_LOW, longName.c_str(), 10);
        Spend(PROFILE_LOW, longName.c_str(), 10);
    }
    ASSERT_EQ(g_pieces.size(), 8u);
    // Folded entries add up: the outer Walk's 10 ms are counted once more for the inner one.
    EXPECT_TRUE(EndsWith(g_pieces[3], "% Walk (max: 66.67%, max calls: 2) ")) << g_pieces[3];
    EXPECT_EQ(g_pieces[4], "\n") << "no node below Walk";
    // Names are cut to 31 characters, so both calls land in one node and count 20 of the engine's
    // 30 ms.
    EXPECT_TRUE(EndsWith(g_pieces[5], "% " + longName.substr(0, 31) + " (max: 66.67%, max calls: 2) "))
        << g_pieces[5];
}

TEST_F(ProfilerTest, EachSessionStartsFromAnEmptyTree)
{
    Profiler::SetLevel(PROFILE_LOW);
    {
        ProfileScope engine(PROFILE_NEVER, "First");
        Spend(PROFILE_LOW, "Only in the first", 10);
    }
    g_pieces.clear();
    { ProfileScope engine(PROFILE_NEVER, "Second"); }
    EXPECT_EQ(g_pieces, (Pieces{"\nPROFILE SESSION:", "\n", "\n", "\n"}));

    // An outermost scope that binds to the root's own (empty) name leaves the tree empty.
    g_pieces.clear();
    { ProfileScope root(PROFILE_NEVER, ""); }
    // With nothing under the root, the report prints the nothing-to-profile piece in place of any
    // node.
    EXPECT_EQ(g_pieces, (Pieces{"\nPROFILE SESSION:", " nothing to profile\n", "\n"}));
}

} // namespace
