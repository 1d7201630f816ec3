/*
 * Checks the tokenizer. It covers how text splits into words, punctuation, numbers and strings,
 * how comments, line ends and indentation separate or join tokens, what happens to tokens of 128
 * or more characters, and how the position calls walk the token list. Tokens turns a run into
 * text-and-type pairs by following the linked nodes from FirstToken. Describe flattens those pairs
 * so a failing case prints both lists in full. Each INSTANTIATE block feeds one group of TokenCase
 * rows to the single parameterized test.
 */
#include "script/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TokenList = std::vector<std::pair<std::string, TOKEN_TYPE>>;

// Tokenizes the text once and copies each token's text and type out, so the list outlives the
// tokenizer and its pooled nodes.
TokenList Tokens(const std::string& text)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize(text.data(), static_cast<int>(text.size()));
    TokenList tokens;
    for (const Container<Token>* node = tokenizer.FirstToken(); node != nullptr; node = node->next)
        tokens.emplace_back(node->item.text, node->item.type);
    return tokens;
}

// The type is written as its integer value, so a type mismatch shows in the same string as a text
// mismatch.
std::string Describe(const TokenList& tokens)
{
    std::string text;
    for (const auto& [tokenText, type] : tokens) text += "[" + tokenText + "]" + std::to_string(type) + " ";
    return text;
}

struct TokenCase {
    const char* name;
    std::string text;
    TokenList expected;
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, ProducesTheExpectedTokens)
{
    const TokenCase& testCase = GetParam();
    EXPECT_EQ(Describe(Tokens(testCase.text)), Describe(testCase.expected)) << testCase.name;
}

// 127 characters, the longest token the LongTokens rows show kept whole.
const std::string A127(127, 'a');

// A line end alone joins the text on both sides of it, while a blank or tab after it separates.
// Bytes above 127 are ordinary word characters.
INSTANTIATE_TEST_SUITE_P(
    Scanning, TokenizerCases,
    ::testing::Values(
        TokenCase{"punctuation needs no blanks",
                  "Engine(){X(1)}",
                  {{"Engine", TOKEN_WORD}, {"(", TOKEN_OPEN}, {")", TOKEN_CLOSE}, {"{", TOKEN_BEGIN},
                   {"X", TOKEN_WORD}, {"(", TOKEN_OPEN}, {"1", TOKEN_INTEGER}, {")", TOKEN_CLOSE},
                   {"}", TOKEN_END}}},
        TokenCase{"every punctuation character",
                  "a=b:c;d,",
                  {{"a", TOKEN_WORD}, {"=", TOKEN_ASSIGN}, {"b", TOKEN_WORD}, {":", TOKEN_ASSIGN},
                   {"c", TOKEN_WORD}, {";", TOKEN_SEMICOLON}, {"d", TOKEN_WORD}, {",", TOKEN_COMMA}}},
        TokenCase{"a line end does not separate words", "Alpha\nBeta\r\nGamma", {{"AlphaBetaGamma", TOKEN_WORD}}},
        TokenCase{"indentation does", "Alpha\n\tBeta\r\n Gamma",
                  {{"Alpha", TOKEN_WORD}, {"Beta", TOKEN_WORD}, {"Gamma", TOKEN_WORD}}},
        TokenCase{"nothing but blanks and comments", " \t\r\n // x\n /* y */ ", {}},
        TokenCase{"empty text", "", {}},
        TokenCase{"bytes above 127 are ordinary", "caf\xC3\xA9 \xFFz",
                  {{"caf\xC3\xA9", TOKEN_WORD}, {"\xFFz", TOKEN_WORD}}}));

// These rows fix the edge cases: '-' alone is an integer and '-f' a float, '3abc', '1e5' and
// '0x10' count as integers, and '.5', '+5' and 'x1.5' stay words.
INSTANTIATE_TEST_SUITE_P(
    Classification, TokenizerCases,
    ::testing::Values(
        TokenCase{"integers", "5 -12 3abc - 1e5 0x10",
                  {{"5", TOKEN_INTEGER}, {"-12", TOKEN_INTEGER}, {"3abc", TOKEN_INTEGER}, {"-", TOKEN_INTEGER},
                   {"1e5", TOKEN_INTEGER}, {"0x10", TOKEN_INTEGER}}},
        TokenCase{"floats", "5. 5f 1.5e3 -0.25 -f 1.2.3",
                  {{"5.", TOKEN_FLOAT}, {"5f", TOKEN_FLOAT}, {"1.5e3", TOKEN_FLOAT}, {"-0.25", TOKEN_FLOAT},
                   {"-f", TOKEN_FLOAT}, {"1.2.3", TOKEN_FLOAT}}},
        TokenCase{"words that look like numbers", ".5 +5 x1.5",
                  {{".5", TOKEN_WORD}, {"+5", TOKEN_WORD}, {"x1.5", TOKEN_WORD}}},
        TokenCase{"strings", "\"a b\" \"\" \"(x)=;\"",
                  {{"\"a b\"", TOKEN_STRING}, {"\"\"", TOKEN_STRING}, {"\"(x)=;\"", TOKEN_STRING}}},
        TokenCase{"a lone quote is a string", "\"", {{"\"", TOKEN_STRING}}},
        TokenCase{"an unterminated string is a word", "x \"abc", {{"x", TOKEN_WORD}, {"\"abc", TOKEN_WORD}}}));

INSTANTIATE_TEST_SUITE_P(
    Strings, TokenizerCases,
    ::testing::Values(
        TokenCase{"a string keeps blanks and line ends", "\"a\tb\r\nc\"", {{"\"a\tb\r\nc\"", TOKEN_STRING}}},
        TokenCase{"backslash-quote is a quote", "\"say \\\"hi\\\"\"", {{"\"say \"hi\"\"", TOKEN_STRING}}},
        TokenCase{"a quote after a word continues it", "name\"a b\" c",
                  {{"name\"a b\"", TOKEN_WORD}, {"c", TOKEN_WORD}}},
        TokenCase{"a quote after punctuation starts a string", "(\",\")",
                  {{"(", TOKEN_OPEN}, {"\",\"", TOKEN_STRING}, {")", TOKEN_CLOSE}}},
        TokenCase{"two slashes cut a string", "S(\"c:\\\\x//y\")\nT",
                  {{"S", TOKEN_WORD}, {"(", TOKEN_OPEN}, {"\"c:\\\\x", TOKEN_WORD}, {"T", TOKEN_WORD}}},
        TokenCase{"slash-star cuts a string", "\"a/*x*/b\"",
                  {{"\"a", TOKEN_WORD}, {"b\"", TOKEN_WORD}}},
        TokenCase{"a string cut right after its quote", "\"//x", {{"\"", TOKEN_STRING}}}));

INSTANTIATE_TEST_SUITE_P(
    Comments, TokenizerCases,
    ::testing::Values(
        TokenCase{"a line comment ends the word before it", "A// B\nC", {{"A", TOKEN_WORD}, {"C", TOKEN_WORD}}},
        TokenCase{"a block comment ends the word before it", "A/*B\n*/C", {{"A", TOKEN_WORD}, {"C", TOKEN_WORD}}},
        TokenCase{"single slashes and stars are ordinary", "a/b a*b */",
                  {{"a/b", TOKEN_WORD}, {"a*b", TOKEN_WORD}, {"*/", TOKEN_WORD}}},
        TokenCase{"a line end between two slashes", "/\n/x", {{"//x", TOKEN_WORD}}},
        TokenCase{"star blank slash does not close", "/* a * / b */c", {{"c", TOKEN_WORD}}},
        TokenCase{"a slash right after a block comment opens a line comment", "/* a *//b\nc",
                  {{"c", TOKEN_WORD}}},
        TokenCase{"a star right after a block comment opens another", "/* a */*b*/c", {{"c", TOKEN_WORD}}},
        TokenCase{"an unterminated block comment", "a /* b", {{"a", TOKEN_WORD}}},
        TokenCase{"a line comment at the end of the text", "a //", {{"a", TOKEN_WORD}}}));

// Worked wrap: for 127 'a' then 'zXY', the 128th character 'z' discards what was collected,
// leaving 'XY'. Two runs of 128 characters leave nothing. In the last row the closing quote is the
// 128th character, so the string stays open until the later quote.
INSTANTIATE_TEST_SUITE_P(
    LongTokens, TokenizerCases,
    ::testing::Values(
        TokenCase{"127 characters are kept", A127 + " b", {{A127, TOKEN_WORD}, {"b", TOKEN_WORD}}},
        TokenCase{"128 characters vanish", A127 + "z b", {{"b", TOKEN_WORD}}},
        TokenCase{"longer keeps what follows the wrap", A127 + "zXY b", {{"XY", TOKEN_WORD}, {"b", TOKEN_WORD}}},
        TokenCase{"256 characters vanish", A127 + "z" + A127 + "z", {}},
        TokenCase{"a string wraps the same way", "\"" + A127 + "xy\"", {{"xy\"", TOKEN_WORD}}},
        TokenCase{"a comment whose first slash wrapped the buffer", A127 + "//b\nc", {{"c", TOKEN_WORD}}},
        TokenCase{"a closing quote that wraps leaves the string open", "\"" + std::string(126, 'a') + "\" b\"",
                  {{" b\"", TOKEN_WORD}}}));

// Current starts on the first token. Advance moves one on and returns the new token, and Peek
// looks one ahead without moving. Past the last token both return null, while Current stays on the
// last token.
TEST(Tokenizer, PositionMovesThroughTheTokensAndStopsAtTheLast)
{
    Tokenizer tokenizer;
    const char text[] = "A ( 1 )";
    tokenizer.Tokenize(text, sizeof text - 1);
    ASSERT_NE(tokenizer.Current(), nullptr);
    EXPECT_STREQ(tokenizer.Current()->text, "A");
    EXPECT_STREQ(tokenizer.Peek()->text, "(");
    EXPECT_STREQ(tokenizer.Advance()->text, "(");
    EXPECT_STREQ(tokenizer.Advance()->text, "1");
    EXPECT_STREQ(tokenizer.Advance()->text, ")");
    EXPECT_EQ(tokenizer.Peek(), nullptr);
    EXPECT_EQ(tokenizer.Advance(), nullptr);
    EXPECT_STREQ(tokenizer.Current()->text, ")");
}

// With no tokens every position call returns null. A null text pointer yields no tokens whatever
// length is passed.
TEST(Tokenizer, EmptyTextHasNoPosition)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize("", 0);
    EXPECT_EQ(tokenizer.Current(), nullptr);
    EXPECT_EQ(tokenizer.Peek(), nullptr);
    EXPECT_EQ(tokenizer.Advance(), nullptr);
    tokenizer.Tokenize(nullptr, 5);
    EXPECT_EQ(tokenizer.TokenCount(), 0);
}

// Only the first 5 bytes, 'abc d', are scanned, so the second token is 'd'.
TEST(Tokenizer, OnlyTheGivenLengthIsRead)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize("abc def", 5);
    ASSERT_EQ(tokenizer.TokenCount(), 2);
    EXPECT_STREQ(tokenizer.Peek()->text, "d");
}

// The unterminated string and comment from the first call carry no state into the second.
TEST(Tokenizer, RetokenizingStartsAfresh)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize("\"open /* x", 10);
    tokenizer.Tokenize("a b", 3);
    ASSERT_EQ(tokenizer.TokenCount(), 2);
    EXPECT_STREQ(tokenizer.Current()->text, "a");
}

// Nodes are counted through the shared pool's HandedOut. A second Tokenize returns the first run's
// three nodes and takes one, and destroying the tokenizer returns the rest.
TEST(Tokenizer, TokenNodesComeFromAndReturnToTheTokensPool)
{
    ContainerPool<Token>& pool = Tokenizer::Pool();
    EXPECT_STREQ(pool.Name(), "CTR<Tokens>");
    const unsigned before = pool.HandedOut();
    {
        Tokenizer tokenizer;
        tokenizer.Tokenize("a b c", 5);
        EXPECT_EQ(pool.HandedOut(), before + 3);
        tokenizer.Tokenize("x", 1);
        EXPECT_EQ(pool.HandedOut(), before + 1);
    }
    EXPECT_EQ(pool.HandedOut(), before);
}

} // namespace
