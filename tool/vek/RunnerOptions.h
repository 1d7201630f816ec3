#pragma once

#include <string>
#include <vector>

struct HostVariableSetting {
    int index = 0;
    std::string text;
    bool forceString = false;
};

// What the command line asks the runner to do.
struct RunnerOptions {
    std::string script;
    std::string library;
    std::vector<std::string> contentDirectories;
    std::vector<HostVariableSetting> variables;
    std::string logLevel = "LOG_LOW";
    long frames = 0;             // frames to tick after the script; with untilExit, the most
    bool untilExit = false;
    double frameTime = -1.0;     // fixed seconds per frame; negative: measure with the clock
    long framesPerSecond = 60;   // pace of clock-timed frames; 0: as fast as possible
    bool showHelp = false;
    bool showVersion = false;
    bool quiet = false;          // no log echo and no progress; error lines still go to stderr
    unsigned windowWidth = 0;    // with --window: the window's client size; 0: no window
    unsigned windowHeight = 0;
    unsigned imageWidth = 0;     // with --image: the memory window's size; 0: none
    unsigned imageHeight = 0;
    std::string screenshot;      // BMP file written after the frames (needs a window or an image)
};

// Parses argv; on a usage error returns false with the reason in error.
bool ParseRunnerOptions(int argc, char** argv, RunnerOptions& options, std::string& error);

const char* RunnerUsage();
// "vek 0.1.0": the program and the project version.
const char* RunnerVersion();
