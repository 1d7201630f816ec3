/*
 * Turns the token at the tokenizer's position into a VALUE, recursing through value keywords whose
 * arguments are values themselves. ReadValueNested dispatches on the token type and sends words to
 * ReadWord. ReadWord passes vector keywords and ARG to their readers with the nesting depth raised
 * by one. Those readers advance the tokenizer and call back into ReadValueNested for each
 * argument. Errors are logged through BaseError, and inside a keyword they leave the value holding
 * what was read so far. TextToFloat reads numbers in the C locale.
 */
#include "script/ValueReader.h"

#include "core/Error.h"
#include "core/TextBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Value keywords read values inside themselves (ARG(ARG(1)), COLOR(COLOR(...))); nesting
// deeper than this is reported as a mistake in the keyword rather than exhausting the stack.
constexpr int MAX_VALUE_NESTING = 32;

// Logs a syntax error with an empty message and returns its code; the keyword readers drop that
// code, so a mistake inside a keyword is only logged.
ERROR_CODE ReportSyntaxError() { return BaseError(ERROR_SYNTAX, "%s", ""); }

bool IsVectorKeyword(const char* text)
{
    return std::strcmp(text, "COLOR") == 0 || std::strcmp(text, "VECTOR") == 0 || std::strcmp(text, "POINT") == 0 ||
           std::strcmp(text, "RECT") == 0 || std::strcmp(text, "FUNC") == 0;
}

bool Is(const Token* token, TOKEN_TYPE type) { return token != nullptr && token->type == type; }

ERROR_CODE ReadValueNested(Tokenizer& tokenizer, VALUE& value, int nesting);

// A float is taken as is and an integer is cast (3 becomes 3.0f). A word, string, vector or failed
// read gives false and leaves number unchanged.
bool ReadNumberNested(Tokenizer& tokenizer, float& number, int nesting)
{
    VALUE read;
    if (ReadValueNested(tokenizer, read, nesting) != ERROR_NONE) return false;
    if (read.kind == VALUE_FLOAT) {
        number = read.floatValue;
        return true;
    }
    if (read.kind == VALUE_INT) {
        number = static_cast<float>(read.intValue);
        return true;
    }
    return false;
}

// keyword ( x [, y [, z [, w]]] ): the position ends on the token after the last number.
void ReadVectorKeyword(Tokenizer& tokenizer, VALUE& value, int nesting)
{
    // The vector starts from VECTOR4_ORIGIN, so components not given keep the origin's values;
    // COLOR(1, 0.5) sets only x and y.
    value.SetVector(VECTOR4_ORIGIN);
    if (!Is(tokenizer.Advance(), TOKEN_OPEN)) {
        ReportSyntaxError();
        return;
    }
    // Advance moves onto the first number, and ReadNumberNested reads it in place, leaving the
    // position on its last token.
    if (tokenizer.Advance() == nullptr || !ReadNumberNested(tokenizer, value.vector.x, nesting)) {
        ReportSyntaxError();
        return;
    }
    float* const rest[] = {&value.vector.y, &value.vector.z, &value.vector.w};
    for (float* component : rest) {
        // Each check advances before it tests. A missing comma therefore leaves the position on
        // the token after the last number read, as the final Advance does after four numbers.
        if (!Is(tokenizer.Advance(), TOKEN_COMMA)) return;
        if (tokenizer.Advance() == nullptr || !ReadNumberNested(tokenizer, *component, nesting)) return;
    }
    tokenizer.Advance();
}

// ARG ( n ): the position ends on the ')'.
void ReadArgKeyword(Tokenizer& tokenizer, VALUE& value, int nesting)
{
    // The first Advance must land on '(' and the second on the index; a null from Advance means
    // the text ended.
    if (!Is(tokenizer.Advance(), TOKEN_OPEN) || tokenizer.Advance() == nullptr) {
        ReportSyntaxError();
        return;
    }
    // The index must read as an integer followed by ')'. With ARG(1.5) an error is logged and the
    // value holds the float, with argIndex at its default.
    if (ReadValueNested(tokenizer, value, nesting) != ERROR_NONE || value.kind != VALUE_INT ||
        !Is(tokenizer.Advance(), TOKEN_CLOSE)) {
        ReportSyntaxError();
        return;
    }
    // The value stays an integer holding n and also records n as its argument index: ARG(2) gives
    // intValue 2 and argIndex 2.
    value.argIndex = value.intValue;
}

void ReadWord(Tokenizer& tokenizer, const Token& token, VALUE& value, int nesting)
{
    const bool isVector = IsVectorKeyword(token.text);
    const bool isArg = std::strcmp(token.text, "ARG") == 0;
    // Once nesting reaches 32, a further keyword becomes an empty identifier with a logged error
    // instead of recursing, and its parentheses are not consumed.
    if ((isVector || isArg) && nesting >= MAX_VALUE_NESTING) {
        value.SetIdentifier("");
        ReportSyntaxError();
    } else if (std::strcmp(token.text, "FILENAME_PROMPT") == 0) {
        // FILENAME_PROMPT takes no parentheses; it becomes an empty string marked by argIndex.
        value.SetString("");
        value.argIndex = VALUE_ARG_FILENAME_PROMPT;
    } else if (isVector) {
        ReadVectorKeyword(tokenizer, value, nesting + 1);
    } else if (isArg) {
        // ARG starts as an empty identifier, so a read that fails before the index leaves that and
        // not an earlier value.
        value.SetIdentifier("");
        ReadArgKeyword(tokenizer, value, nesting + 1);
    } else {
        value.SetIdentifier(token.text);
    }
}

// The text between the quotes; a lone quote (a string cut short by a comment) is empty.
void ReadString(const Token& token, VALUE& value)
{
    value.SetString("");
    const std::size_t length = std::strlen(token.text);
    // A token holding both quotes is at least two bytes long: "" gives the empty string, and "ab"
    // copies the two inner bytes.
    if (length < 2) return;
    const std::size_t inner = length - 2;
    std::memcpy(value.text, token.text + 1, inner);
    value.text[inner] = '\0';
}

ERROR_CODE ReadValueNested(Tokenizer& tokenizer, VALUE& value, int nesting)
{
    const Token* token = tokenizer.Current();
    // An exhausted tokenizer is a syntax error, and punctuation tokens reach the default case as
    // well.
    if (token == nullptr) return ReportSyntaxError();
    switch (token->type) {
    case TOKEN_WORD: ReadWord(tokenizer, *token, value, nesting); return ERROR_NONE;
    case TOKEN_INTEGER: value.SetInt(TextToInt(token->text)); return ERROR_NONE;
    case TOKEN_FLOAT: value.SetFloat(TextToFloat(token->text)); return ERROR_NONE;
    case TOKEN_STRING: ReadString(*token, value); return ERROR_NONE;
    default: return ReportSyntaxError();
    }
}

} // namespace

ERROR_CODE ReadValue(Tokenizer& tokenizer, VALUE& value) { return ReadValueNested(tokenizer, value, 0); }

bool ReadNumber(Tokenizer& tokenizer, float& number) { return ReadNumberNested(tokenizer, number, 0); }

int TextToInt(const char* text)
{
    const char* c = text;
    bool negative = false;
    // Only one leading sign is accepted: "-" alone gives 0, and "+-5" stops at the second sign and
    // also gives 0.
    if (*c == '-' || *c == '+') {
        negative = *c == '-';
        ++c;
    }
    long long magnitude = 0;  // stops growing once it is past every int
    for (; *c >= '0' && *c <= '9'; ++c) {
        magnitude = magnitude * 10 + (*c - '0');
        // Stopping just past INT_MAX + 1 keeps the long long from overflowing on long digit runs.
        // It still tells 2147483648, which negates to INT_MIN exactly, apart from larger
        // magnitudes.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) break;
    }
    // A magnitude of exactly INT_MAX + 1 negates to INT_MIN, and anything larger saturates to it.
    if (negative) return magnitude > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-magnitude);
    // Positive magnitudes above INT_MAX, including the INT_MAX + 1 the loop may stop at, saturate:
    // "99999999999" gives INT_MAX.
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

float TextToFloat(const char* text)
{
    char digits[TOKEN_TEXT_SIZE];
    // Working on a copy strips the suffix without writing to the token: "1.5f" is read as "1.5".
    CopyText(digits, text);
    const std::size_t length = std::strlen(digits);
    if (length > 0 && digits[length - 1] == 'f') digits[length - 1] = '\0';
    // The C locale is made on the first call and kept from then on. If it cannot be made, strtof
    // reads with the current locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale != static_cast<locale_t>(nullptr) ? strtof_l(digits, nullptr, cLocale)
                                                     : std::strtof(digits, nullptr);
}
