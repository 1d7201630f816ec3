// What the programs print on standard error while a long computation runs.
#include "ProgressReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A memory stream that a ProgressReport writes into.
class CapturedStream {
public:
    // open_memstream, from POSIX, keeps m_buffer and m_size up to date on each flush or close.
    // After fclose the buffer still has to be freed.
    CapturedStream() : m_stream(open_memstream(&m_buffer, &m_size)) {}
    ~CapturedStream()
    {
        if (m_stream != nullptr) std::fclose(m_stream);
        std::free(m_buffer);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* Stream() const { return m_stream; }
    std::string Text()
    {
        // Flushed first, since m_buffer and m_size reflect writes only after a flush.
        std::fflush(m_stream);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_stream;
};

// Gives count + 1 fractions from 0 to 1 inclusive: Steps(4) is 0, 0.25, 0.5, 0.75, 1.
std::vector<float> Steps(int count)
{
    std::vector<float> fractions;
    for (int i = 0; i <= count; ++i) fractions.push_back(static_cast<float>(i) / static_cast<float>(count));
    return fractions;
}

struct ProgressCase {
    const char* name;
    std::vector<float> fractions;
    bool succeeded;
    std::string expected;
};

TEST(ProgressReport, AwayFromATerminalItIsOneShortLineOfTens)
{
    const ProgressCase cases[] = {
        {"every percent", Steps(1000), true, "0...10...20...30...40...50...60...70...80...90...100 - done\n"},
        {"coarse steps", {0.0f, 0.25f, 0.5f, 0.99f}, true, "0...20...50...90...100 - done\n"},
        {"out of range", {-1.0f, 2.0f}, true, "0...100 - done\n"},
        {"failure part way", {0.0f, 0.15f, 0.31f}, false, "0...10...30 - failed\n"},
        {"two computations", {0.0f, 0.5f, 1.0f, 0.0f, 1.0f}, true, "0...50...100 - done\n0...100 - done\n"},
        {"no progress at all", {}, true, ""},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream captured;
        ProgressReport report(captured.Stream(), false);
        // Each Show prints the highest ten reached if it is new: 0.25 prints 20 and 0.99 prints
        // 90. Out-of-range values clamp to 0 and 100. Finish(true) ends with 100 - done without
        // repeating 100, and with nothing shown Finish prints nothing.
        for (const float fraction : c.fractions) report.Show(fraction);
        report.Finish(c.succeeded);
        EXPECT_EQ(captured.Text(), c.expected);
    }
}

TEST(ProgressReport, OnATerminalABarIsRedrawnInPlace)
{
    CapturedStream captured;
    ProgressReport report(captured.Stream(), true);
    report.Show(0.0f);
    report.Show(0.5f);
    report.Show(0.5f);
    report.Finish(true);
    const std::string bar = "########################################";
    // The bar is 40 wide, and 0.5 fills 20 of it with the percent padded to three places. The
    // repeated 0.5 draws nothing, and Finish draws the full bar and ends the line.
    EXPECT_EQ(captured.Text(), "\r[" + std::string(40, ' ') + "]   0%" + "\r[" + bar.substr(0, 20) + std::string(20, ' ') +
                                   "]  50%" + "\r[" + bar + "] 100%\n");
}

} // namespace
