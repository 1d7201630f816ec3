/*
 * Formats error reports into 256-byte text and routes them to the log. BaseError reports and
 * returns its code, FatalError reports and exits, and the serious-error switch and handler decide
 * whether SeriousError does anything.
 */
#include "core/Error.h"

#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool g_seriousErrorsAreFatal = false;
SeriousErrorHandler g_seriousErrorHandler = nullptr;

} // namespace

const char* ErrorCodeText(int code)
{
    switch (code) {
    case ERROR_NONE: return "no error";
    case ERROR_FAILED: return "";
    case ERROR_OUT_OF_MEMORY: return "out of memory";
    case ERROR_FILE: return "file error";
    case ERROR_SYNTAX: return "syntax error";
    case ERROR_INVALID_ARGUMENT: return "invalid argument";
    case ERROR_NOT_SUPPORTED: return "not supported on this OS";
    // Codes outside the list read as "?".
    default: return "?";
    }
}

ERROR_CODE BaseError(ERROR_CODE code, const char* format, ...)
{
    char detail[256];
    va_list arguments;
    va_start(arguments, format);
    // Detail longer than 255 characters is cut.
    std::vsnprintf(detail, sizeof detail, format, arguments);
    va_end(arguments);
    Vek::Log::Special(LOG_SPECIAL_BASE_ERRORS, "*** ERROR: %s %s\n", ErrorCodeText(code), detail);
    return code;
}

void FatalError(ERROR_CODE code, const char* format, ...)
{
    char detail[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(detail, sizeof detail, format, arguments);
    va_end(arguments);
    Vek::Log::Message(Vek::LOG_LOW, "*** FATAL ERROR: %s - %s\n", detail, ErrorCodeText(code));
    // The error code becomes the process exit status.
    std::exit(code);
}

void SetSeriousErrorsAreFatal(bool on) { g_seriousErrorsAreFatal = on; }

bool SeriousErrorsAreFatal() { return g_seriousErrorsAreFatal; }

void SetSeriousErrorHandler(SeriousErrorHandler handler) { g_seriousErrorHandler = handler; }

void SeriousError()
{
    // Nothing happens unless the switch is on and a handler has been installed; either one alone
    // is not enough.
    if (g_seriousErrorsAreFatal && g_seriousErrorHandler != nullptr) g_seriousErrorHandler();
}
