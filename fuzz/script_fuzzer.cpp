// Tokenizes arbitrary bytes and reads a value, and a number, at every token position.
#include "script/FunctionValue.h"
#include "script/Tokenizer.h"
#include "script/ValueReader.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

// This is true only when a NUL lies inside the fixed buffer, so reading the text as a C string
// stays in bounds.
bool IsTerminated(const char* text, std::size_t capacity) { return std::memchr(text, '\0', capacity) != nullptr; }

void CheckTokens(const Tokenizer& tokenizer)
{
    for (const Container<Token>* node = tokenizer.FirstToken(); node != nullptr; node = node->next) {
        Require(IsTerminated(node->item.text, sizeof node->item.text));
        Require(node->item.type >= TOKEN_WORD && node->item.type <= TOKEN_END);
    }
}

void ReadEveryValue(Tokenizer& tokenizer)
{
    // Each token position gets a value read; the tokenizer must still hold a token afterwards, and
    // an argument index may equal the value only for an integer value.
    for (const Token* token = tokenizer.Current(); token != nullptr; token = tokenizer.Advance()) {
        VALUE value;
        ReadValue(tokenizer, value);
        Require(tokenizer.Current() != nullptr);
        Require(value.kind >= VALUE_IDENTIFIER && value.kind <= VALUE_VECTOR);
        Require(IsTerminated(value.text, sizeof value.text));
        Require(value.argIndex == VALUE_ARG_NONE || value.argIndex == VALUE_ARG_FILENAME_PROMPT ||
                (value.kind == VALUE_INT && value.argIndex == value.intValue));
        // Both results are discarded; the calls run only so a crash inside them is caught.
        static_cast<void>(IsTrue(value.text));
        static_cast<void>(EvaluateFunctionValue(value, 0.5f));
    }
}

void ReadEveryNumber(Tokenizer& tokenizer)
{
    for (const Token* token = tokenizer.Current(); token != nullptr; token = tokenizer.Advance()) {
        float number = 0.0f;
        static_cast<void>(ReadNumber(tokenizer, number));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size is passed on as an int, so larger inputs are skipped.
    if (size > static_cast<std::size_t>(INT_MAX)) return 0;
    // The tokenizer lives in the inner block, so its destructor returns its tokens before the pool
    // count is compared again.
    const unsigned tokensBefore = Tokenizer::Pool().HandedOut();
    {
        Tokenizer tokenizer;
        tokenizer.Tokenize(reinterpret_cast<const char*>(data), static_cast<int>(size));
        CheckTokens(tokenizer);
        ReadEveryValue(tokenizer);
        // The value pass has advanced to the end, so the bytes are tokenized again before numbers
        // are read.
        tokenizer.Tokenize(reinterpret_cast<const char*>(data), static_cast<int>(size));
        ReadEveryNumber(tokenizer);
    }
    Require(Tokenizer::Pool().HandedOut() == tokensBefore);
    return 0;
}
