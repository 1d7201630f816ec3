#pragma once

#include "core/Error.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fixture that collects every logged line, with the log set so that error lines are
// written, and puts the log settings back afterwards.
class SyntaxErrorCapture : public ::testing::Test {
protected:
    static constexpr const char* SYNTAX_ERROR_LINE = "*** ERROR: syntax error \n";

    void SetUp() override
    {
        Lines().clear();
        m_savedLevel = Vek::Log::Level();
        m_savedMask = Vek::Log::SpecialMask();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Vek::Log::SetSink(&Collect);
    }

    void TearDown() override
    {
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(m_savedLevel);
        Vek::Log::SetSpecialMask(m_savedMask);
    }

    // The number of lines logged, after checking that each is the syntax error line.
    static int SyntaxErrors()
    {
        for (const std::string& line : Lines()) EXPECT_EQ(line, SYNTAX_ERROR_LINE);
        return static_cast<int>(Lines().size());
    }

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Collect(const char* text, bool /*toConsole*/) { Lines().emplace_back(text); }

    Vek::LOG_LEVEL m_savedLevel = Vek::LOG_FORCED;
    unsigned long m_savedMask = 0;
};
