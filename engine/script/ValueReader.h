#pragma once

#include <vek/ErrorCode.h>
#include "script/Tokenizer.h"
#include <vek/Value.h>

// Reads the value that starts at the tokenizer's current token into value and leaves the
// position on the last token the value used. Besides plain words, numbers and strings it
// understands the value keywords
//   FILENAME_PROMPT                   a string asked of the user when the command runs
//   COLOR/VECTOR/POINT/RECT/FUNC(...) a vector of one to four numbers, from (0, 0, 0, 1)
//   ARG(n)                            the integer n, replaced by host variable n at run time
// A token that cannot start a value is a syntax error (logged). Mistakes inside a value
// keyword are logged as syntax errors too, but the read still succeeds with what was read.
ERROR_CODE ReadValue(Tokenizer& tokenizer, VALUE& value);

// Reads a value at the current token; true with it as a float when it is a float or an
// integer value.
bool ReadNumber(Tokenizer& tokenizer, float& number);

// The decimal conversion of an integer token: an optional sign and the digits up to the
// first other character ("3abc" is 3, "-" is 0). Values beyond the int range saturate to
// INT_MAX or INT_MIN.
int TextToInt(const char* text);

// The decimal conversion of a float token without its 'f' suffix, read as in the "C" locale
// whatever locale the host has set.
float TextToFloat(const char* text);
