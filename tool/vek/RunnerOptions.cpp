/*
 * Turns the runner's command line into a RunnerOptions and supplies the help and version texts.
 * ParseRunnerOptions walks argv once, handing option values to small parsers for whole numbers,
 * host-variable settings, log-level names and WIDTHxHEIGHT sizes, then checks the options that
 * depend on each other. It stops at the first problem with false and a message in error; whatever
 * was stored in the struct before that point stays there.
 */
#include "RunnerOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

// Base 10, and the whole text must be consumed: "12" gives 12, "12a" fails. value is written even
// when the result is false.
bool ParseWhole(const std::string& text, long& value)
{
    // strtol on an empty text would stop at its end and so report success with 0.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

bool ParseVariable(const std::string& text, bool forceString, HostVariableSetting& setting)
{
    // Only the first '=' splits, so "2=a=b" sets variable 2 to "a=b", and "3=" gives it an empty
    // text. Whether the text becomes an int, a float or a string is decided later from
    // forceString.
    const std::size_t equals = text.find('=');
    long index = -1;
    if (equals == std::string::npos || !ParseWhole(text.substr(0, equals), index) || index < 0 || index > 4)
        return false;
    setting.index = static_cast<int>(index);
    setting.text = text.substr(equals + 1);
    setting.forceString = forceString;
    return true;
}

bool ParseLogLevel(const std::string& text, std::string& level)
{
    // Each row pairs the short name with the engine's constant; either is accepted and the
    // constant is stored, because it is pasted into a SetLogLevel(...) script line. Matching is
    // case-sensitive, so "LOW" fails.
    static const char* const kNames[][2] = {
        {"forced", "LOG_FORCED"}, {"low", "LOG_LOW"}, {"medium", "LOG_MEDIUM"}, {"high", "LOG_HIGH"}};
    for (const auto& name : kNames) {
        if (text == name[0] || text == name[1]) {
            level = name[1];
            return true;
        }
    }
    return false;
}

// The same bound appears in the size error messages of ParseRunnerOptions.
constexpr long kMaxWindowSide = 16384;

// "WIDTHxHEIGHT", each from 1 to kMaxWindowSide.
bool ParseWindowSize(const std::string& text, unsigned& width, unsigned& height)
{
    // Splits at the first lowercase 'x': "640x480" gives 640 and 480, while "640X480" and
    // "640x480x2" fail. width and height change only on success.
    const std::size_t times = text.find('x');
    long w = 0;
    long h = 0;
    if (times == std::string::npos || !ParseWhole(text.substr(0, times), w) || !ParseWhole(text.substr(times + 1), h))
        return false;
    if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) return false;
    width = static_cast<unsigned>(w);
    height = static_cast<unsigned>(h);
    return true;
}

} // namespace

const char* RunnerUsage()
{
    return "Usage: vek [options] SCRIPT\n"
           "Runs a VekEngine script and prints the engine's log; without --window or --image\n"
           "no window is given to the engine and nothing is drawn.\n"
           "\n"
           "Options:\n"
           "  -C, --content-dir DIR   push DIR onto the content-directory stack (repeatable)\n"
           "  -a, --arg N=VALUE       set host variable N (0-4) before the script runs; VALUE\n"
           "                          is an integer, a float or else a string\n"
           "  -s, --string N=VALUE    set host variable N to the string VALUE\n"
           "  -f, --frames N          tick the engine N frames after the script (default 0)\n"
           "  -x, --until-exit        tick until a script runs exit (at most --frames frames\n"
           "                          when given)\n"
           "  -t, --frame-time SEC    give every frame SEC seconds instead of clock time\n"
           "  -r, --fps N             pace clock-timed frames at N per second (default 60,\n"
           "                          0: as fast as possible)\n"
           "  -w, --window WxH        open a WxH top-level X window and hand it to the engine\n"
           "                          as its WINDOW component before the script runs\n"
           "  -i, --image WxH         run without a display: give the engine a WxH window in\n"
           "                          memory as its WINDOW component (no X connection is\n"
           "                          made). Scripts name their renderer: \"DIRECT3D\" draws\n"
           "                          into memory, \"OPENGL\" needs a display and fails here\n"
           "                          as on any window without an OpenGL context\n"
           "      --screenshot FILE   after the frames, save what the window shows as a\n"
           "                          24-bit BMP file (needs --window or --image; with\n"
           "                          --image, the last frame the renderer presented,\n"
           "                          saved by the renderer command SaveFrame)\n"
           "  -l, --log-level LEVEL   forced, low, medium or high (default low)\n"
           "  -q, --quiet             print neither the log nor progress; error lines still\n"
           "                          go to standard error\n"
           "      --library PATH      the engine library to load (default: libVekEngine.so\n"
           "                          next to this program, then in ../lib from it, then\n"
           "                          on the loader's search path)\n"
           "  -h, --help              show this help\n"
           "      --version           show the version\n"
           "\n"
           "Long computations (lightmaps) show their progress on standard error: a bar on a\n"
           "terminal, else one line of tens (\"0...10...20...100 - done\").\n"
           "\n"
           "Exit status:\n"
           "  0  the script ran and the log reported no error\n"
           "  1  the script could not be loaded or returned an error, or the log reported\n"
           "     an error (a \"*** ERROR:\" line) at any time during the run, also from a\n"
           "     command inside Engine() { ... } that the script went on after, or the\n"
           "     window or the screenshot failed\n"
           "  2  usage error\n"
           "  3  the engine ended in its failed state (TreatSeriousErrorsAsFatal)\n";
}

// VEK_VERSION must expand to a string literal so that the three pieces join at compile time.
const char* RunnerVersion() { return "vek " VEK_VERSION "\n"; }

bool ParseRunnerOptions(int argc, char** argv, RunnerOptions& options, std::string& error)
{
    // Options and the script may come in any order; later values of a single-valued option replace
    // earlier ones, and repeatable ones append.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Consumes the next element and advances i so the loop skips it; the value is taken as it
        // is even when it starts with '-', so "-C -x" pushes a directory named "-x".
        auto takeValue = [&](std::string& value) {
            if (i + 1 >= argc) {
                error = "option '" + argument + "' needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Fresh for each argument, so a value from one option never carries over to the next.
        std::string value;
        if (argument == "-h" || argument == "--help") {
            options.showHelp = true;
        } else if (argument == "--version") {
            options.showVersion = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "-C" || argument == "--content-dir") {
            if (!takeValue(value)) return false;
            options.contentDirectories.push_back(value);
        } else if (argument == "-a" || argument == "--arg" || argument == "-s" || argument == "--string") {
            if (!takeValue(value)) return false;
            HostVariableSetting setting;
            if (!ParseVariable(value, argument == "-s" || argument == "--string", setting)) {
                error = "'" + value + "' is not N=VALUE with N from 0 to 4";
                return false;
            }
            options.variables.push_back(setting);
        } else if (argument == "-f" || argument == "--frames") {
            if (!takeValue(value)) return false;
            // Parsed straight into options.frames; a negative count is rejected, and 0 means no
            // frames, or no bound with --until-exit.
            if (!ParseWhole(value, options.frames) || options.frames < 0) {
                error = "'" + value + "' is not a number of frames";
                return false;
            }
        } else if (argument == "-x" || argument == "--until-exit") {
            options.untilExit = true;
        } else if (argument == "-t" || argument == "--frame-time") {
            if (!takeValue(value)) return false;
            char* end = nullptr;
            // A negative value is rejected because the field uses negatives to mean clock timing;
            // 0 gives every frame zero seconds.
            options.frameTime = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || options.frameTime < 0.0) {
                error = "'" + value + "' is not a frame time in seconds";
                return false;
            }
        } else if (argument == "-r" || argument == "--fps") {
            if (!takeValue(value)) return false;
            // 0 is accepted and turns pacing off.
            if (!ParseWhole(value, options.framesPerSecond) || options.framesPerSecond < 0) {
                error = "'" + value + "' is not a number of frames per second";
                return false;
            }
        } else if (argument == "-l" || argument == "--log-level") {
            if (!takeValue(value)) return false;
            if (!ParseLogLevel(value, options.logLevel)) {
                error = "'" + value + "' is not a log level (forced, low, medium, high)";
                return false;
            }
        } else if (argument == "-w" || argument == "--window") {
            if (!takeValue(value)) return false;
            if (!ParseWindowSize(value, options.windowWidth, options.windowHeight)) {
                error = "'" + value + "' is not a window size WIDTHxHEIGHT (1 to 16384 each)";
                return false;
            }
        } else if (argument == "-i" || argument == "--image") {
            if (!takeValue(value)) return false;
            if (!ParseWindowSize(value, options.imageWidth, options.imageHeight)) {
                error = "'" + value + "' is not an image size WIDTHxHEIGHT (1 to 16384 each)";
                return false;
            }
        } else if (argument == "--screenshot") {
            // An empty name is rejected because an empty screenshot field means no screenshot.
            if (!takeValue(options.screenshot) || options.screenshot.empty()) {
                error = "option '--screenshot' needs a file name";
                return false;
            }
        } else if (argument == "--library") {
            // An empty path is accepted; Load then searches as if none were given.
            if (!takeValue(options.library)) return false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option '" + argument + "'";
            return false;
        } else if (options.script.empty()) {
            options.script = argument;
        } else {
            error = "only one script can be run, '" + argument + "' is one too many";
            return false;
        }
    }
    // These checks run after the loop so that the order of the options does not matter; a nonzero
    // width marks the option as given, since sizes parse only from 1 up.
    if (options.windowWidth != 0 && options.imageWidth != 0) {
        error = "--window and --image cannot be given together";
        return false;
    }
    if (!options.screenshot.empty() && options.windowWidth == 0 && options.imageWidth == 0) {
        error = "--screenshot needs --window or --image";
        return false;
    }
    // Help and version need no script; the caller handles them before loading anything.
    if (!options.showHelp && !options.showVersion && options.script.empty()) {
        error = "no script given";
        return false;
    }
    return true;
}
