/*
 * Writes the operating system line from uname and the processor line from the first block of
 * /proc/cpuinfo to the log at LOG_LOW, between a header and a closing empty line.
 */
#include "core/SystemInfo.h"

#include "core/FileHandle.h"
#include "core/Log.h"

#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

namespace {

// Removes surrounding blanks in place and returns the text.
char* Trim(char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    std::size_t length = std::strlen(text);
    // Also strips the trailing newline that fgets leaves on each line.
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\n'))
        text[--length] = '\0';
    return text;
}

void WriteOperatingSystem()
{
    utsname system{};
    // When uname fails, the line still has its usual shape, with an unknown name and build 0.
    if (uname(&system) != 0) {
        Vek::Log::Message(Vek::LOG_LOW, "???");
        Vek::Log::Message(Vek::LOG_LOW, " build %u\n", 0u);
        return;
    }
    Vek::Log::Message(Vek::LOG_LOW, "%s %s", system.sysname, system.release);
    // The kernel's version text starts with its build number: "#1 SMP ...".
    const char* version = system.version;
    // strtoul stops at the first non-digit, so "#1 SMP ..." gives 1; a version not starting with
    // '#' gives 0.
    const unsigned build = version[0] == '#' ? static_cast<unsigned>(std::strtoul(version + 1, nullptr, 10)) : 0u;
    Vek::Log::Message(Vek::LOG_LOW, " build %u\n", build);
    if (version[0] != '\0') Vek::Log::Message(Vek::LOG_LOW, "(%s)\n", version);
}

void WriteProcessor()
{
    FileHandle cpuinfo = OpenNativeFile("/proc/cpuinfo", "r");
    // Without /proc/cpuinfo, no processor line is written at all.
    if (!cpuinfo) return;
    char vendor[128] = {};
    char model[256] = {};
    // -1 marks a speed that was never found, so that 0 MHz can still be printed.
    int megahertz = -1;
    char line[512];
    // The first processor's block ends at the first empty line.
    while (std::fgets(line, sizeof line, cpuinfo.get()) != nullptr && line[0] != '\n') {
        char* colon = std::strchr(line, ':');
        if (colon == nullptr) continue;
        *colon = '\0';
        const char* key = Trim(line);
        char* value = Trim(colon + 1);
        if (std::strcmp(key, "vendor_id") == 0) std::snprintf(vendor, sizeof vendor, "%s", value);
        else if (std::strcmp(key, "model name") == 0) std::snprintf(model, sizeof model, "%s", value);
        else if (std::strcmp(key, "cpu MHz") == 0) megahertz = static_cast<int>(std::strtod(value, nullptr));
    }
    Vek::Log::Message(Vek::LOG_LOW, "PROCESSOR: ");
    if (vendor[0] != '\0') Vek::Log::Message(Vek::LOG_LOW, "%s", vendor);
    if (megahertz >= 0) Vek::Log::Message(Vek::LOG_LOW, " %d MHz", megahertz);
    if (model[0] != '\0') Vek::Log::Message(Vek::LOG_LOW, " (%s)", model);
    Vek::Log::Message(Vek::LOG_LOW, "\n");
}

} // namespace

void DumpSystemInfo()
{
    Vek::Log::Message(Vek::LOG_LOW, "\nSYSTEM INFORMATION:\n");
    Vek::Log::Message(Vek::LOG_LOW, "OS: ");
    WriteOperatingSystem();
    WriteProcessor();
    Vek::Log::Message(Vek::LOG_LOW, "\n");
}
