#pragma once

#include <vek/Export.h>

// The result of every engine operation that can fail.
enum ERROR_CODE : int {
    ERROR_NONE = 0,
    ERROR_FAILED = 1,            // general failure; the detail says everything
    ERROR_OUT_OF_MEMORY = 2,
    ERROR_FILE = 3,
    ERROR_SYNTAX = 4,
    ERROR_INVALID_ARGUMENT = 5,
    ERROR_NOT_SUPPORTED = 6,
};

// The text an error line shows for a code: "no error", "" for a general failure, ...,
// and "?" for anything outside 0 to 6.
VEK_API const char* ErrorCodeText(int code);
