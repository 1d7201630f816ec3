/*
 * Tests CommandTree parsing, accessors, node pooling and value resolution. The parse cases feed
 * source text through Parse and render the resulting tree with Describe. Each case then compares
 * that string, the return code and the syntax-error count gathered by SyntaxErrorCapture. The pool
 * tests take HandedOut counts on the shared value and child pools as a baseline, then compare
 * after parsing, clearing, removing and destruction. The resolve tests install a host-variable
 * lookup and a file prompt backed by globals in SetUp, change those globals between ResolveValues
 * calls, and restore the previous hooks in TearDown.
 */
#include "script/CommandTree.h"

#include <vek/Engine.h>
#include "core/FilePrompt.h"
#include "core/TextBuffer.h"
#include "script/CommandTreeParser.h"
#include "script/HostVariables.h"

#include "SyntaxErrorCapture.h"
#include "ValueDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "name(values){children}", "name=value" for assignments; children separated by blanks.
std::string Describe(const CommandTree& tree)
{
    std::string text = tree.Name();
    // Assignment values are appended with no separator, so they read as one run; every parse case
    // gives an assignment exactly one value.
    if (tree.IsAssignment()) {
        text += "=";
        for (const Container<VALUE>* node = tree.FirstValue(); node != nullptr; node = CommandTree::NextValue(node))
            text += DescribeValue(node->item);
    } else {
        text += "(";
        for (const Container<VALUE>* node = tree.FirstValue(); node != nullptr; node = CommandTree::NextValue(node)) {
            // A blank goes before every value but the first, even when a value describes as empty,
            // which is how 'A(1,,2)' renders as 'A(1 )'.
            if (node != tree.FirstValue()) text += " ";
            text += DescribeValue(node->item);
        }
        text += ")";
    }
    // Braces appear only when there is at least one child, so 'A(){}' and 'A()' both render as
    // 'A()'.
    if (tree.FirstChild() != nullptr) {
        text += "{";
        for (const Container<CommandTree>* node = tree.FirstChild(); node != nullptr;
             node = CommandTree::NextChild(node)) {
            if (node != tree.FirstChild()) text += " ";
            text += Describe(node->item);
        }
        text += "}";
    }
    return text;
}

ERROR_CODE Parse(CommandTree& tree, const std::string& text)
{
    // The byte count is passed explicitly, so the parser reads exactly size() bytes and needs no
    // terminator.
    return tree.Parse(text.data(), static_cast<int>(text.size()));
}

// One table row: the input, its expected rendering, the expected return code and how many syntax
// errors should be reported. The defaults describe a clean parse.
struct ParseCase {
    std::string text;
    std::string expected;  // Describe of the (possibly partial) tree
    ERROR_CODE result = ERROR_NONE;
    int syntaxErrors = 0;
};

// Lets gtest name a failing case by its source text instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ParseCase& testCase) { return out << testCase.text; }

class CommandTreeParseCases : public SyntaxErrorCapture, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(CommandTreeParseCases, BuildsTheTree)
{
    const ParseCase& testCase = GetParam();
    CommandTree tree;
    EXPECT_EQ(Parse(tree, testCase.text), testCase.result);
    // The tree is described even after a failed parse, so every case also pins down how much of a
    // partial tree survives.
    EXPECT_EQ(Describe(tree), testCase.expected);
    EXPECT_EQ(SyntaxErrors(), testCase.syntaxErrors);
}

// Accepted grammar: commas are optional and may trail, ';' and empty blocks are allowed, and a
// block after ';' still attaches to the command. Text after the first top-level command is
// ignored. COLOR fills missing components with 0 and alpha with 1, ARG(n) renders with @n and
// FILENAME_PROMPT with @6. The last two rows return ERROR_NONE yet still report syntax errors.
INSTANTIATE_TEST_SUITE_P(
    Grammar, CommandTreeParseCases,
    ::testing::Values(
        ParseCase{"Engine() { SetLogLevel(LOG_HIGH) RunScript(\"menu.vek\") }",
                  "Engine(){SetLogLevel(LOG_HIGH) RunScript('menu.vek')}"},
        ParseCase{"A(1 2 3)", "A(1 2 3)"},
        ParseCase{"A(1,2,3,)", "A(1 2 3)"},
        ParseCase{"A", "A()"},
        ParseCase{"A()", "A()"},
        ParseCase{"A();", "A()"},
        ParseCase{"A(){}", "A()"},
        ParseCase{"A(); { B(); }", "A(){B()}"},
        ParseCase{"A() B()", "A()"},
        ParseCase{"A() ; B()", "A()"},
        ParseCase{"A(){ B() C(x){ D() } }", "A(){B() C(x){D()}}"},
        ParseCase{"x = 5", "x=5"},
        ParseCase{"x : \"s\";", "x='s'"},
        ParseCase{"x = COLOR(1, 2)", "x=<1,2,0,1>"},
        ParseCase{"A(){ x = 5; y : w; B() }", "A(){x=5 y=w B()}"},
        ParseCase{"A(COLOR(1,0.5), ARG(1), FILENAME_PROMPT, \"f\", 2.5, -3, w)",
                  "A(<1,0.5,0,1> 1@1 ''@6 'f' 2.5f -3 w)"},
        // A vector stops at its first non-number; its ')' then closes the value list.
        ParseCase{"A(COLOR(1,.5), b)", "A(<1,0,0,1>)"},
        ParseCase{"A(COLOR()) { B() }", "A(<0,0,0,1>){B()}", ERROR_NONE, 2},
        ParseCase{"A(ARG(x), y)", "A(x)", ERROR_NONE, 1}));

// Each rejected input returns ERROR_SYNTAX with exactly one reported error, keeping the tree built
// up to the failure: 'A(){B()' keeps B as a child. An assignment followed by anything but ';' or
// the end of text is an error, while a second top-level command is not.
INSTANTIATE_TEST_SUITE_P(
    SyntaxErrors, CommandTreeParseCases,
    ::testing::Values(
        ParseCase{"", "()", ERROR_SYNTAX, 1},
        ParseCase{"// nothing", "()", ERROR_SYNTAX, 1},
        ParseCase{"(", "()", ERROR_SYNTAX, 1},
        ParseCase{"5()", "()", ERROR_SYNTAX, 1},
        ParseCase{"A x", "A()", ERROR_SYNTAX, 1},
        ParseCase{"A =", "A=", ERROR_SYNTAX, 1},
        ParseCase{"A = )", "A=", ERROR_SYNTAX, 1},
        ParseCase{"x = 5 y = 6", "x=5", ERROR_SYNTAX, 1},
        ParseCase{"A(){ x = 5 }", "A(){x=5}", ERROR_SYNTAX, 1},
        ParseCase{"A(", "A()", ERROR_SYNTAX, 1},
        ParseCase{"A(1", "A(1)", ERROR_SYNTAX, 1},
        ParseCase{"A(1,", "A(1)", ERROR_SYNTAX, 1},
        ParseCase{"A(1,,2)", "A(1 )", ERROR_SYNTAX, 1},
        ParseCase{"A(;)", "A()", ERROR_SYNTAX, 1},
        ParseCase{"A(){", "A()", ERROR_SYNTAX, 1},
        ParseCase{"A(){B()", "A(){B()}", ERROR_SYNTAX, 1},
        ParseCase{"A(){ B }", "A(){B()}", ERROR_SYNTAX, 1},
        ParseCase{"A(){B(1) ; ; }", "A(){B(1) ()}", ERROR_SYNTAX, 1},
        ParseCase{"A(){B(){C(", "A(){B(){C()}}", ERROR_SYNTAX, 1}));

class CommandTreeTest : public SyntaxErrorCapture {};

TEST_F(CommandTreeTest, AccessorsWalkValuesAndChildren)
{
    CommandTree tree;
    // Values keep their kinds: 1 reads back through intValue, and the bare word and the quoted
    // string both read back through text.
    ASSERT_EQ(Parse(tree, "A(1, two, \"3\") { B() C() }"), ERROR_NONE);
    EXPECT_STREQ(tree.Name(), "A");
    EXPECT_FALSE(tree.IsAssignment());
    ASSERT_EQ(tree.ValueCount(), 3);
    EXPECT_EQ(tree.Value(0)->intValue, 1);
    EXPECT_STREQ(tree.Value(1)->text, "two");
    EXPECT_STREQ(tree.Value(2)->text, "3");
    // Value(index) answers nullptr for any index outside 0..ValueCount()-1, including negatives.
    EXPECT_EQ(tree.Value(3), nullptr);
    EXPECT_EQ(tree.Value(-1), nullptr);
    // NextValue is static and walks container nodes; the node after the first holds the same
    // object that Value(1) returns.
    EXPECT_EQ(&CommandTree::NextValue(tree.FirstValue())->item, tree.Value(1));
    ASSERT_EQ(tree.ChildCount(), 2);
    EXPECT_STREQ(CommandTree::NextChild(tree.FirstChild())->item.Name(), "C");
    EXPECT_EQ(CommandTree::NextChild(CommandTree::NextChild(tree.FirstChild())), nullptr);
}

TEST_F(CommandTreeTest, OverlongNamesAreCutByTheTokenizer)
{
    CommandTree tree;
    // A 127-character name survives whole. With 128 'a's before 72 'b's, the name kept is only the
    // trailing 'b's.
    ASSERT_EQ(Parse(tree, std::string(127, 'n') + "()"), ERROR_NONE);
    EXPECT_EQ(std::strlen(tree.Name()), 127u);
    tree.Clear();
    ASSERT_EQ(Parse(tree, std::string(128, 'a') + std::string(72, 'b') + "()"), ERROR_NONE);
    EXPECT_EQ(std::string(tree.Name()), std::string(72, 'b'));
}

TEST_F(CommandTreeTest, DeepBlocksAreASyntaxErrorNotAStackOverflow)
{
    std::string text;
    // 100000 unclosed blocks must end in a single syntax error instead of unbounded recursion.
    for (int level = 0; level < 100000; ++level) text += "A(){";
    CommandTree tree;
    EXPECT_EQ(Parse(tree, text), ERROR_SYNTAX);
    EXPECT_EQ(SyntaxErrors(), 1);

    Lines().clear();
    tree.Clear();
    text.clear();
    // Exactly MAX_BLOCK_NESTING levels, each closed again, still parse cleanly, so the limit
    // itself is allowed.
    for (int level = 0; level < CommandTreeParser::MAX_BLOCK_NESTING; ++level) text += "A(){";
    text += std::string(CommandTreeParser::MAX_BLOCK_NESTING, '}');
    EXPECT_EQ(Parse(tree, text), ERROR_NONE);
}

TEST_F(CommandTreeTest, ParsingReplacesTheTreesCommand)
{
    CommandTree tree;
    // resourceName is set before parsing. The second Parse replaces the name, values, children and
    // assignment flag, but must leave resourceName alone.
    CopyText(tree.resourceName, "scripts/a.vek");
    ASSERT_EQ(Parse(tree, "x = 1"), ERROR_NONE);
    ASSERT_EQ(Parse(tree, "B(2){C()}"), ERROR_NONE);
    EXPECT_EQ(Describe(tree), "B(2){C()}");
    EXPECT_FALSE(tree.IsAssignment());
    EXPECT_STREQ(tree.resourceName, "scripts/a.vek");
}

class CommandTreePools : public SyntaxErrorCapture {
protected:
    // Both references bind to pools shared by every CommandTree, so counts are checked against a
    // baseline taken in the test, not against zero.
    ContainerPool<VALUE>& values = CommandTree::ValuePool();
    ContainerPool<CommandTree>& children = CommandTree::ChildPool();
};

TEST_F(CommandTreePools, AreTheNamedLibraryPools)
{
    EXPECT_STREQ(values.Name(), "CTR<CommandTree::values>");
    EXPECT_STREQ(children.Name(), "CTR<CommandTree::children>");
}

TEST_F(CommandTreePools, ClearDestroyAndRemoveReturnEveryNode)
{
    const unsigned valuesBefore = values.HandedOut();
    const unsigned childrenBefore = children.HandedOut();
    const char* text = "A(1 2){ B(3){ C(4 5 6) D() } E = 7; }";
    {
        CommandTree tree;
        ASSERT_EQ(Parse(tree, text), ERROR_NONE);
        // Seven values (1 through 7) and four children (B, C, D, E) come from the pools; the root
        // tree itself is not taken from them.
        EXPECT_EQ(values.HandedOut(), valuesBefore + 7);
        EXPECT_EQ(children.HandedOut(), childrenBefore + 4);
        tree.Clear();
        EXPECT_EQ(values.HandedOut(), valuesBefore);
        EXPECT_EQ(children.HandedOut(), childrenBefore);
        EXPECT_STREQ(tree.Name(), "");
        EXPECT_EQ(tree.ValueCount(), 0);
        EXPECT_EQ(tree.ChildCount(), 0);

        ASSERT_EQ(Parse(tree, text), ERROR_NONE);
        // Removing B returns B, C and D together with values 3, 4, 5 and 6. That leaves values 1,
        // 2 and 7 and child E: 3 values and 1 child.
        tree.Children()->Remove(tree.FirstChild());  // B with C and D below it
        EXPECT_EQ(values.HandedOut(), valuesBefore + 3);
        EXPECT_EQ(children.HandedOut(), childrenBefore + 1);
    }
    // Destroying the tree at scope end returns whatever was still attached.
    EXPECT_EQ(values.HandedOut(), valuesBefore);
    EXPECT_EQ(children.HandedOut(), childrenBefore);

    {
        CommandTree partial;
        // The partial tree left behind by a failed parse is also returned in full when it is
        // destroyed.
        EXPECT_EQ(Parse(partial, "A(1){ B(2){ C(3"), ERROR_SYNTAX);
    }
    EXPECT_EQ(values.HandedOut(), valuesBefore);
    EXPECT_EQ(children.HandedOut(), childrenBefore);
}

TEST_F(CommandTreePools, ReusedNodesComeBackFresh)
{
    CommandTree tree;
    CommandTree* child = tree.AppendChild();
    child->SetName("old");
    child->SetAssignment(true);
    CopyText(child->resourceName, "old.vek");
    child->dirty = 1;
    child->AppendValue()->SetInt(9);
    child->AppendChild()->SetName("grandchild");
    VALUE* value = tree.AppendValue();
    value->SetVector(VECTOR4(1.0f, 2.0f, 3.0f, 4.0f));
    value->argIndex = 3;
    tree.Clear();

    // The pools hand back the most recently returned nodes first.
    VALUE* reusedValue = tree.AppendValue();
    // Getting the same address shows the node was reused; the checks below show that Clear wiped
    // its name, flag, resourceName, dirty, values and children.
    EXPECT_EQ(reusedValue, value);
    // An empty description means the reused value carries neither the old vector nor argIndex 3.
    EXPECT_EQ(DescribeValue(*reusedValue), "");
    CommandTree* reused = tree.AppendChild();
    EXPECT_EQ(reused, child);
    EXPECT_STREQ(reused->Name(), "");
    EXPECT_FALSE(reused->IsAssignment());
    EXPECT_STREQ(reused->resourceName, "");
    EXPECT_EQ(reused->dirty, 0);
    EXPECT_EQ(reused->ValueCount(), 0);
    EXPECT_EQ(reused->ChildCount(), 0);
}

// Host variables and the file prompt as a host would provide them.
VALUE g_hostVariables[HOST_VARIABLE_COUNT];
// g_promptAnswer is what AnswerPrompt copies out, g_promptCancelled makes it return 0 instead, and
// g_prompts counts its calls.
std::string g_promptAnswer;
bool g_promptCancelled = false;
int g_prompts = 0;

VALUE* LookUpTestVariable(int index)
{
    // Indices outside 0..HOST_VARIABLE_COUNT-1 yield nullptr, the same answer LookUpNothing gives
    // for every index.
    return index >= 0 && index < HOST_VARIABLE_COUNT ? &g_hostVariables[index] : nullptr;
}

VALUE* LookUpNothing(int /*index*/) { return nullptr; }

int AnswerPrompt(const char*, const char*, const char*, const char*, char* out, int outSize)
{
    ++g_prompts;
    if (g_promptCancelled) return 0;
    // CopyText is bounded by outSize, so a long answer is cut to fit the caller's buffer.
    CopyText(out, static_cast<std::size_t>(outSize), g_promptAnswer.c_str());
    return 1;
}

class CommandTreeResolve : public SyntaxErrorCapture {
protected:
    void SetUp() override
    {
        SyntaxErrorCapture::SetUp();
        // The installed prompt is saved so TearDown can restore it. The globals are reset because
        // they persist from one test to the next.
        m_savedPrompt = InstalledFilePrompt();
        for (VALUE& variable : g_hostVariables) variable.Clear();
        g_promptAnswer.clear();
        g_promptCancelled = false;
        g_prompts = 0;
        SetHostVariableLookup(&LookUpTestVariable);
        SetFilePrompt(&AnswerPrompt);
    }

    void TearDown() override
    {
        // The hooks are process-wide, so they are removed again and no later test reaches these
        // functions.
        SetHostVariableLookup(nullptr);
        SetFilePrompt(m_savedPrompt);
        SyntaxErrorCapture::TearDown();
    }

private:
    FilePromptFunction m_savedPrompt = nullptr;
};

TEST_F(CommandTreeResolve, HostVariablesReplaceArgValuesWithTheirKind)
{
    CommandTree tree;
    ASSERT_EQ(Parse(tree, "A(ARG(0), ARG(4), ARG(5), ARG(-1), 7, x)"), ERROR_NONE);
    g_hostVariables[0].SetString("maps/valley.bmp");
    g_hostVariables[4].SetVector(VECTOR4(1.0f, 2.0f, 3.0f, 4.0f));
    tree.ResolveValues();
    // Set variables are copied with their kind and keep their argIndex. ARG(5) keeps its parsed
    // 5@5, ARG(-1) stays a plain -1, and values that are not ARG are untouched.
    EXPECT_EQ(Describe(tree), "A('maps/valley.bmp'@0 <1,2,3,4>@4 5@5 -1 7 x)");
    EXPECT_EQ(g_prompts, 0);
}

TEST_F(CommandTreeResolve, EachResolveTakesTheVariableAsItIsThen)
{
    CommandTree tree;
    ASSERT_EQ(Parse(tree, "A(ARG(2))"), ERROR_NONE);
    g_hostVariables[2].SetFloat(2.5f);
    tree.ResolveValues();
    EXPECT_EQ(DescribeValue(*tree.Value(0)), "2.5f@2");
    g_hostVariables[2].SetInt(9);
    // The second resolve picks up the int written after the first, so the variable is read anew on
    // each call.
    tree.ResolveValues();
    EXPECT_EQ(DescribeValue(*tree.Value(0)), "9@2");
}

TEST_F(CommandTreeResolve, WithoutAVariableNothingIsCopied)
{
    CommandTree tree;
    ASSERT_EQ(Parse(tree, "A(ARG(1))"), ERROR_NONE);
    SetHostVariableLookup(&LookUpNothing);
    tree.ResolveValues();
    // A lookup that returns nullptr and no lookup at all both leave the parsed 1@1 in place.
    SetHostVariableLookup(nullptr);
    tree.ResolveValues();
    EXPECT_EQ(DescribeValue(*tree.Value(0)), "1@1");
}

TEST_F(CommandTreeResolve, OnlyTheCommandsOwnValuesAreResolved)
{
    CommandTree tree;
    ASSERT_EQ(Parse(tree, "A(ARG(0)){ B(ARG(0)) }"), ERROR_NONE);
    g_hostVariables[0].SetIdentifier("ON");
    tree.ResolveValues();
    // B still shows 0@0 because ResolveValues touches only the root's own values, not its
    // children's.
    EXPECT_EQ(Describe(tree), "A(ON@0){B(0@0)}");
}

TEST_F(CommandTreeResolve, FilenamePromptAsksEveryTimeAndKeeps127Characters)
{
    CommandTree tree;
    ASSERT_EQ(Parse(tree, "Load(FILENAME_PROMPT)"), ERROR_NONE);
    // The answer is 306 characters. The value keeps 127 of them, becomes a string and keeps the
    // prompt marker as its argIndex.
    g_promptAnswer = "/data/" + std::string(300, 'x');
    tree.ResolveValues();
    EXPECT_EQ(std::string(tree.Value(0)->text), g_promptAnswer.substr(0, 127));
    EXPECT_EQ(tree.Value(0)->kind, VALUE_STRING);
    EXPECT_EQ(tree.Value(0)->argIndex, VALUE_ARG_FILENAME_PROMPT);

    // Cancelling empties the text again, and g_prompts reaching 2 shows the prompt runs on every
    // resolve.
    g_promptCancelled = true;
    tree.ResolveValues();
    EXPECT_EQ(DescribeValue(*tree.Value(0)), "''@6");
    EXPECT_EQ(g_prompts, 2);
}

} // namespace
