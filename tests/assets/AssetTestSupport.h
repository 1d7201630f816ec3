/*
 * Gives each asset test a fresh temporary directory and routes the engine log into one shared list
 * of lines. SetUp creates the directory, sets the log level and special mask, installs Collect as
 * the sink and then clears Lines(), so a test sees only its own messages. TearDown removes the
 * sink, restores LOG_FORCED and deletes the directory with everything written into it.
 */
#pragma once

// The temporary directory and log capture that the asset tests share.
#include "core/Error.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace asset_test {

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void Collect(const char* text, bool /*toConsole*/) { Lines().emplace_back(text); }

// Each test gets a fresh directory and the log (error lines and LOG_MEDIUM messages) in
// Lines().
class AssetTest : public testing::Test {
protected:
    void SetUp() override
    {
        static int runs = 0;
        // The process id plus a counter that persists across tests keeps the directories of
        // parallel test processes and of successive tests apart, for example vek_assets_4242_1 and
        // then vek_assets_4242_2.
        directory = std::filesystem::temp_directory_path() /
                    ("vek_assets_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::create_directories(directory);
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Vek::Log::SetSink(Collect);
        Lines().clear();
    }

    void TearDown() override
    {
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        std::filesystem::remove_all(directory);
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = directory / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static std::string ReadWholeFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path directory;
};

} // namespace asset_test
