/*
 * Tests the script value reader against tables of token text: each row tokenizes a string, reads
 * one value and compares three things with what the row expects: the value's compact description,
 * the token the tokenizer is left on and the syntax errors the fixture captured. Further tests
 * cover empty input, deeply nested keywords and the number reader, which accepts integers, floats
 * and ARG. They also check how a value is evaluated as a function of time and which words read as
 * true.
 */
#include "script/FunctionValue.h"
#include "script/ValueReader.h"

#include "SyntaxErrorCapture.h"
#include "ValueDescription.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// One table row. syntaxErrors and result default to a clean read, so most rows give only the text,
// the description and the end token.
struct ValueCase {
    std::string text;
    std::string expected;      // DescribeValue of the result
    std::string endsOn;        // the token the position ends on
    int syntaxErrors = 0;
    ERROR_CODE result = ERROR_NONE;
};

// Lets gtest print a failing row as its source text instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const ValueCase& testCase) { return out << testCase.text; }

class ValueReaderCases : public SyntaxErrorCapture, public ::testing::WithParamInterface<ValueCase> {};

// The reader must leave the tokenizer on the value's last token, not past it. A value of several
// tokens, such as COLOR(...), therefore ends on its closing parenthesis.
TEST_P(ValueReaderCases, ReadsTheValueAndStopsOnItsLastToken)
{
    const ValueCase& testCase = GetParam();
    Tokenizer tokenizer;
    tokenizer.Tokenize(testCase.text.data(), static_cast<int>(testCase.text.size()));
    VALUE value;
    EXPECT_EQ(ReadValue(tokenizer, value), testCase.result);
    EXPECT_EQ(DescribeValue(value), testCase.expected);
    // Asserted first so the string comparison below never reads through a null token.
    ASSERT_NE(tokenizer.Current(), nullptr);
    EXPECT_STREQ(tokenizer.Current()->text, testCase.endsOn.c_str());
    EXPECT_EQ(SyntaxErrors(), testCase.syntaxErrors);
}

// Integers take the leading digits of a token, so "3abc" gives 3 and "1e5" gives 1, and they clamp
// to the int range, so "2147483648" gives 2147483647. A dot or an f suffix makes a float, which
// overflows to infinity in "1.0e99". A lone "-" reads as 0, or as 0f when followed by f.
INSTANTIATE_TEST_SUITE_P(
    PlainTokens, ValueReaderCases,
    ::testing::Values(ValueCase{"name rest", "name", "name"},
                      ValueCase{"color(1)", "color", "color"},  // keywords are case-sensitive
                      ValueCase{"\"a b\"", "'a b'", "\"a b\""},
                      ValueCase{"\"\"", "''", "\"\""},
                      ValueCase{"\"//cut", "''", "\""},  // a lone quote
                      ValueCase{"42", "42", "42"},
                      ValueCase{"-17", "-17", "-17"},
                      ValueCase{"3abc", "3", "3abc"},
                      ValueCase{"-", "0", "-"},
                      ValueCase{"1e5", "1", "1e5"},
                      ValueCase{"2147483647", "2147483647", "2147483647"},
                      ValueCase{"2147483648", "2147483647", "2147483648"},
                      ValueCase{"-2147483648", "-2147483648", "-2147483648"},
                      ValueCase{"-99999999999999999999", "-2147483648", "-99999999999999999999"},
                      ValueCase{"1.5", "1.5f", "1.5"},
                      ValueCase{"5.", "5f", "5."},
                      ValueCase{"5f", "5f", "5f"},
                      ValueCase{"-0.25f", "-0.25f", "-0.25f"},
                      ValueCase{"1.5e3", "1500f", "1.5e3"},
                      ValueCase{"2.5x", "2.5f", "2.5x"},
                      ValueCase{"-f", "0f", "-f"},
                      ValueCase{"1.0e99", "inff", "1.0e99"}));

// Punctuation cannot start a value. Each row is one syntax error and ERROR_SYNTAX, with the
// tokenizer left on the offending token.
INSTANTIATE_TEST_SUITE_P(
    Punctuation, ValueReaderCases,
    ::testing::Values(ValueCase{"(", "", "(", 1, ERROR_SYNTAX}, ValueCase{")", "", ")", 1, ERROR_SYNTAX},
                      ValueCase{"= 1", "", "=", 1, ERROR_SYNTAX}, ValueCase{", 1", "", ",", 1, ERROR_SYNTAX},
                      ValueCase{"{", "", "{", 1, ERROR_SYNTAX}, ValueCase{";", "", ";", 1, ERROR_SYNTAX}));

// Missing components read as 0 and w as 1, so COLOR(1, 0.5, 0) gives <1,0.5,0,1>. A fifth
// component is not read, and the position stops on the comma before it. An empty or absent list is
// reported but still yields <0,0,0,1>; COLOR() counts two errors.
INSTANTIATE_TEST_SUITE_P(
    VectorKeywords, ValueReaderCases,
    ::testing::Values(ValueCase{"COLOR(1, 0.5, 0)", "<1,0.5,0,1>", ")"},
                      ValueCase{"VECTOR(1 2)", "<1,0,0,1>", "2"},  // without a comma the list stops
                      ValueCase{"POINT(1,2,3,4)", "<1,2,3,4>", ")"},
                      ValueCase{"RECT(1,2,3,4,5)", "<1,2,3,4>", ","},
                      ValueCase{"FUNC(-2)", "<-2,0,0,1>", ")"},
                      ValueCase{"COLOR(1,x)", "<1,0,0,1>", "x"},
                      ValueCase{"COLOR(1,2.5f,ARG(3))", "<1,2.5,3,1>", ")"},
                      ValueCase{"COLOR()", "<0,0,0,1>", ")", 2},
                      ValueCase{"COLOR(x)", "<0,0,0,1>", "x", 1},
                      ValueCase{"COLOR(1,)", "<1,0,0,1>", ")", 1},
                      ValueCase{"COLOR 1", "<0,0,0,1>", "1", 1},
                      ValueCase{"COLOR", "<0,0,0,1>", "COLOR", 1},
                      ValueCase{"COLOR(", "<0,0,0,1>", "(", 1}));

// ARG(n) reads n as an int and binds the value to argument n, shown as "@n". Nesting passes the
// inner result through, so ARG(ARG(3)) is 3@3. A non-integer inside is reported but kept as the
// value read, and a missing number leaves the description empty.
INSTANTIATE_TEST_SUITE_P(
    OtherKeywords, ValueReaderCases,
    ::testing::Values(ValueCase{"FILENAME_PROMPT", "''@6", "FILENAME_PROMPT"},
                      ValueCase{"ARG(2)", "2@2", ")"},
                      ValueCase{"ARG ( 0 ) x", "0@0", ")"},
                      ValueCase{"ARG(ARG(3))", "3@3", ")"},
                      ValueCase{"ARG(x)", "x", "x", 1},
                      ValueCase{"ARG(1.5)", "1.5f", "1.5", 1},
                      ValueCase{"ARG(1", "1", "1", 1},
                      ValueCase{"ARG(1,", "1", ",", 1},
                      ValueCase{"ARG()", "", ")", 2},
                      ValueCase{"ARG 1", "", "1", 1},
                      ValueCase{"ARG", "", "ARG", 1}));

class ValueReaderTest : public SyntaxErrorCapture {};

// A syntax error prints exactly one line. The detail after the message is empty, hence the space
// before the newline.
TEST_F(ValueReaderTest, ErrorLineIsTheSyntaxErrorWithAnEmptyDetail)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize(")", 1);
    VALUE value;
    ReadValue(tokenizer, value);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "*** ERROR: syntax error \n");
}

// With no tokens there is nothing to read, and that still counts as one syntax error.
TEST_F(ValueReaderTest, NoTokenIsASyntaxError)
{
    Tokenizer tokenizer;
    tokenizer.Tokenize("", 0);
    VALUE value;
    EXPECT_EQ(ReadValue(tokenizer, value), ERROR_SYNTAX);
    EXPECT_EQ(SyntaxErrors(), 1);
}

// 5000 open keywords with no closing parentheses. The read is expected to return ERROR_NONE while
// reporting at least one syntax error, rather than following every level.
TEST_F(ValueReaderTest, DeeplyNestedKeywordsAreReportedNotFollowed)
{
    for (const char* keyword : {"ARG(", "COLOR("}) {
        std::string text;
        for (int level = 0; level < 5000; ++level) text += keyword;
        text += "1";
        Tokenizer tokenizer;
        tokenizer.Tokenize(text.data(), static_cast<int>(text.size()));
        VALUE value;
        EXPECT_EQ(ReadValue(tokenizer, value), ERROR_NONE) << keyword;
        EXPECT_GE(SyntaxErrors(), 1) << keyword;
        // Clears the captured output before the next keyword.
        Lines().clear();
    }
}

struct NumberCase {
    const char* text;
    bool isNumber;
    float number;
    int syntaxErrors;
};

class ReadNumberCases : public SyntaxErrorCapture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ReadNumberCases, AcceptsIntegersAndFloatsOnly)
{
    const NumberCase& testCase = GetParam();
    Tokenizer tokenizer;
    tokenizer.Tokenize(testCase.text, static_cast<int>(std::string(testCase.text).size()));
    // -123 is a marker: rows that are not numbers expect it unchanged, so ReadNumber must write
    // only on success.
    float number = -123.0f;
    EXPECT_EQ(ReadNumber(tokenizer, number), testCase.isNumber) << testCase.text;
    EXPECT_EQ(number, testCase.number) << testCase.text;
    EXPECT_EQ(SyntaxErrors(), testCase.syntaxErrors) << testCase.text;
}

// A string or a vector keyword is simply not a number and raises no syntax error; only the stray
// ')' is reported.
INSTANTIATE_TEST_SUITE_P(Numbers, ReadNumberCases,
                         ::testing::Values(NumberCase{"7", true, 7.0f, 0}, NumberCase{"-2.5", true, -2.5f, 0},
                                           NumberCase{"ARG(4)", true, 4.0f, 0},
                                           NumberCase{"x", false, -123.0f, 0},
                                           NumberCase{"\"7\"", false, -123.0f, 0},
                                           NumberCase{"COLOR(1)", false, -123.0f, 0},
                                           NumberCase{")", false, -123.0f, 1}));

// For a vector (x, y, z, w) both checks fit x·sin(y·t) + z·t + w. At t = 0 only w = 1 remains, and
// at t = π/6, sin(3t) = 1 gives 2 + 0.5t + 1.
TEST(FunctionValue, VectorIsASineWaveOnARamp)
{
    VALUE function;
    function.SetVector(VECTOR4(2.0f, 3.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(EvaluateFunctionValue(function, 0.0f), 1.0f);
    const float t = std::numbers::pi_v<float> / 6.0f;  // sin(3t) = 1
    EXPECT_NEAR(EvaluateFunctionValue(function, t), 2.0f + 0.5f * t + 1.0f, 1e-5f);
}

// An int or a float is a rate multiplied by time: 2.5 × 4 = 10 and -3 × 2 = -6. An identifier
// evaluates to 0.
TEST(FunctionValue, NumbersAreRatesAndOtherKindsAreZero)
{
    VALUE value;
    value.SetFloat(2.5f);
    EXPECT_FLOAT_EQ(EvaluateFunctionValue(value, 4.0f), 10.0f);
    value.SetInt(-3);
    EXPECT_FLOAT_EQ(EvaluateFunctionValue(value, 2.0f), -6.0f);
    value.SetIdentifier("fast");
    EXPECT_FLOAT_EQ(EvaluateFunctionValue(value, 2.0f), 0.0f);
}

// 'Y' passes in either case, but only lowercase 't' passes. TRUE, YES and ON match in any case.
// Anything padded, misspelled or of another length fails, as does null.
TEST(IsTrue, ReadsTheEngineBooleans)
{
    for (const char* text : {"Y", "y", "t", "TRUE", "true", "TrUe", "YES", "Yes", "on", "ON", "oN"})
        EXPECT_TRUE(IsTrue(text)) << text;
    for (const char* text : {"T", "n", "1", "", "true ", "yess", "O", "of", "FALSE", "tt"})
        EXPECT_FALSE(IsTrue(text)) << text;
    EXPECT_FALSE(IsTrue(nullptr));
}

} // namespace
