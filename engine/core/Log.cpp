/*
 * One formatting path serves all four entry points. Each checks its level or special flags, then
 * Write fills a shared 1024-byte buffer, appends the text to a log file and passes it to the
 * installed sink. The log file name is empty until SetLogFile, so until then the default-file
 * calls reach only the sink.
 */
#include "core/Log.h"

#include "core/ContentDirectoryStack.h"
#include "core/FileHandle.h"
#include "core/PathUtils.h"
#include "core/TextBuffer.h"

#include <cstdarg>
#include <cstdio>

namespace Vek {
namespace {

// Until SetLevel is called, only LOG_FORCED messages pass.
LOG_LEVEL g_level = LOG_FORCED;
// By default only base-error specials (flag 0x1) pass.
unsigned long g_specialMask = 0x1;
char g_logFile[256] = {};
char g_message[1024] = {};
Log::Sink g_sink = nullptr;

__attribute__((format(printf, 3, 0))) void Write(const char* file, bool toConsole, const char* format,
                                                  va_list arguments)
{
    // Every call shares g_message, so the text handed to the sink is overwritten by the next
    // message.
    std::vsnprintf(g_message, sizeof g_message, format, arguments);
    g_message[sizeof g_message - 1] = '\0';
    if (file[0] != '\0') {
        // An empty file name skips the file, and a file that cannot be opened is skipped without
        // notice.
        if (FileHandle log = OpenNativeFile(file, "a")) std::fputs(g_message, log.get());
    }
    if (g_sink != nullptr) g_sink(g_message, toConsole);
}

} // namespace

void Log::Message(LOG_LEVEL level, const char* format, ...)
{
    if (level > g_level) return;
    va_list arguments;
    va_start(arguments, format);
    // Only LOG_FORCED and LOG_LOW messages are marked for the console.
    Write(g_logFile, level <= LOG_LOW, format, arguments);
    va_end(arguments);
}

void Log::Message(const char* file, LOG_LEVEL level, const char* format, ...)
{
    if (level > g_level) return;
    va_list arguments;
    va_start(arguments, format);
    // Messages sent to an explicit file are never marked for the console; a null file sends the
    // message only to the sink.
    Write(file != nullptr ? file : "", false, format, arguments);
    va_end(arguments);
}

void Log::Special(unsigned long flags, const char* format, ...)
{
    if ((flags & g_specialMask) == 0) return;
    va_list arguments;
    va_start(arguments, format);
    // Specials sent to the default file are always marked for the console.
    Write(g_logFile, true, format, arguments);
    va_end(arguments);
}

void Log::Special(const char* file, unsigned long flags, const char* format, ...)
{
    if ((flags & g_specialMask) == 0) return;
    va_list arguments;
    va_start(arguments, format);
    Write(file != nullptr ? file : "", false, format, arguments);
    va_end(arguments);
}

void Log::Reset(const char* file)
{
    if (file == nullptr) file = g_logFile;
    if (file[0] == '\0') return;
    // Opening with "wb" empties the file, and the temporary handle closes it at once.
    OpenNativeFile(file, "wb");
}

void Log::SetLogFile(const char* name)
{
    // The name is resolved against the content directory current at this call; with top "data",
    // "engine.log" becomes "data/engine.log".
    CopyText(g_logFile, sizeof g_logFile, JoinPath(ContentDirectoryStack::Current(), name));
    Reset(nullptr);
}

const char* Log::LogFile() { return g_logFile; }
void Log::SetLevel(LOG_LEVEL level) { g_level = level; }
LOG_LEVEL Log::Level() { return g_level; }
void Log::SetSpecialMask(unsigned long mask) { g_specialMask = mask; }
unsigned long Log::SpecialMask() { return g_specialMask; }
void Log::SetSink(Sink sink) { g_sink = sink; }

} // namespace Vek
