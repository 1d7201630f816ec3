/*
 * RunProgram gives each run a fresh TemporaryDirectory that holds the driver script, the shared
 * trace file and the captured output. It builds argv and the environment as text first, forks, and
 * in the child redirects the standard streams to those files before execve. The parent polls
 * waitpid, handing the trace so far to whileRunning until the child exits or RUN_LIMIT passes. It
 * reads everything back into the result before the directory is removed on return.
 */
#include "ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The inherited environment is read from environ, which the C library provides.
extern char** environ;

namespace {

// A hung program is killed after this long; a normal run takes a second or two.
constexpr std::chrono::seconds RUN_LIMIT{90};

// A file that cannot be opened yields an empty string, so a trace not yet written reads as no
// lines.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A last line without a newline is kept: "a\nb" gives two lines, and so does "a\nb\n".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> InheritedEnvironment()
{
    std::map<std::string, std::string> variables;
    // Entries without '=' are skipped, and a repeated name keeps its last value.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// Precedence runs inherited, then the fixed test values, then options.environment, then
// unsetEnvironment. A name both set and unset in options ends up absent.
std::map<std::string, std::string> ChildEnvironment(const ProgramRunOptions& options, const std::string& directory)
{
    std::map<std::string, std::string> variables = InheritedEnvironment();
    const std::string trace = directory + "/trace.txt";
    variables["FAKE_VEK_LOG"] = trace;
    variables["DUNMOOR_TEST_REPORT"] = trace;
    // Erased first, so a DUNMOOR_TEST_SCRIPT inherited from the tester's shell never reaches a run
    // without a driver.
    variables.erase("DUNMOOR_TEST_SCRIPT");
    if (!options.driverScript.empty()) variables["DUNMOOR_TEST_SCRIPT"] = directory + "/driver.txt";
    if (options.offscreen) variables["QT_QPA_PLATFORM"] = "offscreen";
    else variables["QT_QPA_PLATFORM"] = "xcb";
    variables["XDG_RUNTIME_DIR"] = directory;
    // Qt and fontconfig keep caches until the process ends; they are not the program's leaks.
    variables["LSAN_OPTIONS"] = std::string("suppressions=") + DUNMOOR_LSAN_SUPPRESSIONS;
    for (const auto& [name, value] : options.environment) variables[name] = value;
    for (const std::string& name : options.unsetEnvironment) variables.erase(name);
    return variables;
}

// The pointers point into the strings' own buffers. The texts must outlive the pointers and must
// not change size. The trailing null ends the array, as execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dunmoor-test-XXXXXX").string();
    // If mkdtemp fails, path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

ProgramRunResult RunProgram(const ProgramRunOptions& options)
{
    ProgramRunResult result;
    TemporaryDirectory directory;
    const std::string& workingDirectory = directory.Path();
    // The temporary stream flushes and closes at the end of this statement, before the child
    // starts.
    if (!options.driverScript.empty()) std::ofstream(workingDirectory + "/driver.txt") << options.driverScript;

    // execve does not search PATH, so program must be a path to the executable.
    std::vector<std::string> argumentTexts{options.program};
    argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environmentTexts;
    for (const auto& [name, value] : ChildEnvironment(options, workingDirectory))
        environmentTexts.push_back(name + "=" + value);
    // Everything the child needs is built before fork, so between fork and exec the child only
    // calls open, chdir, dup2, execve and _exit.
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);
    const std::string outputPath = workingDirectory + "/stdout.txt";
    const std::string errorPath = workingDirectory + "/stderr.txt";

    const pid_t child = fork();
    if (child == 0) {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int input = open("/dev/null", O_RDONLY);
        // Exit code 126 means setup failed and 127 means execve failed, which keeps the two
        // failures apart.
        if (output < 0 || error < 0 || input < 0 || chdir(workingDirectory.c_str()) != 0) _exit(126);
        // Standard input comes from /dev/null, so the program can never wait for input from the
        // terminal.
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // If fork fails, the result is unfinished with exitCode -1 and no trace or output.
    if (child < 0) return result;

    const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.finished = true;
            break;
        }
        // EINTR just retries. Any other waitpid error leaves finished false.
        if (done < 0 && errno != EINTR) break;
        // The whole trace file is reread on each 20 ms pass, so whileRunning always sees every
        // line so far.
        if (options.whileRunning) options.whileRunning(Lines(ReadFile(workingDirectory + "/trace.txt")));
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child is reaped so no zombie is left. finished stays false.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (result.finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (result.finished && WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);

    // Read after the child is gone, so the trace is complete.
    result.trace = Lines(ReadFile(workingDirectory + "/trace.txt"));
    result.standardOutput = ReadFile(outputPath);
    result.standardError = ReadFile(errorPath);
    return result;
}

std::vector<std::string> WithoutIdleCalls(const std::vector<std::string>& trace)
{
    std::vector<std::string> kept;
    for (const std::string& line : trace) {
        // rfind at position 0 tests for a prefix: "Activate 1" is dropped, while "ActivateX" is
        // kept because the space is required.
        if (line == "Tick" || line.rfind("Activate ", 0) == 0) continue;
        kept.push_back(line);
    }
    return kept;
}
