#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Runs the real dunmoor program as a user would, in a fresh working directory of its own,
// and collects what happened: the engine calls the stand-in engine recorded and the test
// driver's reports share one trace file, so their lines appear in the order they happened.
struct ProgramRunOptions {
    std::string program;                          // the executable to run
    std::vector<std::string> arguments;           // after the program name
    std::string driverScript;                     // the test driver's commands; empty: no driver
    std::map<std::string, std::string> environment;  // added to, or replacing, the inherited one
    std::vector<std::string> unsetEnvironment;    // removed from the inherited one
    bool offscreen = true;                        // Qt's offscreen platform; else DISPLAY must be set
    // Called again and again while the program runs, with the trace so far.
    std::function<void(const std::vector<std::string>& trace)> whileRunning;
};

struct ProgramRunResult {
    bool finished = false;  // false: it did not end in time and was killed
    int exitCode = -1;
    std::vector<std::string> trace;
    std::string standardOutput;
    std::string standardError;
};

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const { return path; }

private:
    std::string path;
};

ProgramRunResult RunProgram(const ProgramRunOptions& options);

// The trace without the idle ticks and the activation calls, whose number depends on the
// window system; what is left is fixed by what the user did.
std::vector<std::string> WithoutIdleCalls(const std::vector<std::string>& trace);
