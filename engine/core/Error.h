#pragma once

#include <vek/ErrorCode.h>

// Reports a failure once, where it occurs: logs "*** ERROR: <code text> <detail>\n" as a
// special message with the base-error flag, and returns code unchanged.
ERROR_CODE BaseError(ERROR_CODE code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Logs "*** FATAL ERROR: <detail> - <code text>\n" at LOG_LOW and ends the process with code
// as its exit status.
[[noreturn]] void FatalError(ERROR_CODE code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The special-message flag that BaseError lines carry.
constexpr unsigned long LOG_SPECIAL_BASE_ERRORS = 0x1;

// The TreatSeriousErrorsAsFatal switch. A serious error is one that leaves the engine
// unusable; with the switch on, it puts the engine into its failed state through the
// handler the engine installs.
void SetSeriousErrorsAreFatal(bool on);
bool SeriousErrorsAreFatal();
void SeriousError();
using SeriousErrorHandler = void (*)();
void SetSeriousErrorHandler(SeriousErrorHandler handler);
