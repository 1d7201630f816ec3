#pragma once

namespace Vek {

// How important an ordinary message is; lower is more important. A message is written
// when its level is at most the current level.
enum LOG_LEVEL : int {
    LOG_FORCED = 0,
    LOG_LOW = 1,
    LOG_MEDIUM = 2,
    LOG_HIGH = 3,
};

// The engine's one diagnostic channel. Messages are formatted printf-style into a 1024-byte
// buffer, appended to the log file (opened and closed for each message, so the log survives
// a crash), and handed to the sink that the engine installs (the host's log callback and,
// for the important ones, the console). Messages carry their own line breaks.
class Log {
public:
    // Receives every written message; toConsole is set for the messages the console shows.
    using Sink = void (*)(const char* text, bool toConsole);

    static void Message(LOG_LEVEL level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Message(const char* file, LOG_LEVEL level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void Special(unsigned long flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Special(const char* file, unsigned long flags, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Empties file (null: the current log file). An empty or unopenable name does nothing.
    static void Reset(const char* file);
    // The log file becomes name joined to the current content directory by JoinPath (an
    // absolute name as it stands), cut to 255 characters, and is emptied.
    static void SetLogFile(const char* name);
    static const char* LogFile();

    static void SetLevel(LOG_LEVEL level);
    static LOG_LEVEL Level();
    static void SetSpecialMask(unsigned long mask);
    static unsigned long SpecialMask();

    static void SetSink(Sink sink);
};

} // namespace Vek
