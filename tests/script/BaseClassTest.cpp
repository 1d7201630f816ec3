/*
 * Exercises the scripting base class through command trees parsed from text: property assignment
 * by name and type, the base commands, input identifier parsing, and references that objects clear
 * on cleanup. The fixture routes the library log, and the engine's log once an engine is started,
 * into one shared line list. Because the commands change library-wide state, the content directory
 * stack, log settings, engine instance and resource cache are reset around each test. Run parses a
 * script and executes it on an object; Errors keeps only the error lines.
 */
#include "script/BaseClass.h"

#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "script/CommandTree.h"
#include "script/EngineComponent.h"
#include "script/InputIdentifier.h"
#include "script/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::vector<std::string>& Lines()
{
    // A function-local static, so both sinks, plain function pointers, reach one list without
    // captures.
    static std::vector<std::string> lines;
    return lines;
}
void CollectFromSink(const char* text, bool /*toConsole*/) { Lines().emplace_back(text); }
void CollectFromEngine(const char* text) { Lines().emplace_back(text); }

struct BoundKey {
    long key;
    std::string text;
};

// A scriptable object with one field of every property type, plus a second "count" whose
// registration comes later and must lose to the first.
class TestThing : public BaseClass {
public:
    TestThing()
    {
        // text is a 16-char array, and the size bounds what an assignment may write. "twenty
        // characters..." is cut to 15 characters plus the terminator.
        addProperty("text", text, PROPERTY_STRING, sizeof text);
        addProperty("ratio", &ratio, PROPERTY_FLOAT, 0);
        addProperty("count", &count, PROPERTY_INT, 0);
        addProperty("flag", &flag, PROPERTY_BOOL, 0);
        // Only the VECTOR3 is registered. The guard float after it shows whether a write ran past
        // three floats.
        addProperty("position", &position.vector, PROPERTY_VECTOR3, 0);
        addProperty("colour", &colour, PROPERTY_VECTOR4, 0);
        addProperty("count", &laterCount, PROPERTY_INT, 0);
        // Type 9 is outside the named property types. Assignments to it succeed and store nothing.
        addProperty("odd", &odd, static_cast<PROPERTY_TYPE>(9), 0);
    }

    const char* ClassName() const override { return "TestThing"; }

    // Records each binding instead of acting on it, so tests can read the parsed key id.
    int BindInput(unsigned long key, const char* bound) override
    {
        boundKeys.push_back({static_cast<long>(key), bound});
        return 1;
    }

    ERROR_CODE AddIntProperty(const char* name, int* field) { return addProperty(name, field, PROPERTY_INT, 0); }

    // The named field as text, so that one table can check fields of every type.
    std::string Describe(const std::string& name) const
    {
        // A name not listed leaves the buffer zeroed, which gives an empty string.
        char described[96] = {};
        if (name == "text") std::snprintf(described, sizeof described, "%s", text);
        if (name == "ratio") std::snprintf(described, sizeof described, "%g", static_cast<double>(ratio));
        if (name == "count") std::snprintf(described, sizeof described, "%d", count);
        if (name == "laterCount") std::snprintf(described, sizeof described, "%d", laterCount);
        if (name == "flag") std::snprintf(described, sizeof described, "%d", flag);
        if (name == "odd") std::snprintf(described, sizeof described, "%d", odd);
        if (name == "position")
            std::snprintf(described, sizeof described, "%g %g %g | %g", static_cast<double>(position.vector.x),
                          static_cast<double>(position.vector.y), static_cast<double>(position.vector.z),
                          static_cast<double>(position.guard));
        if (name == "colour")
            std::snprintf(described, sizeof described, "%g %g %g %g", static_cast<double>(colour.x),
                          static_cast<double>(colour.y), static_cast<double>(colour.z), static_cast<double>(colour.w));
        return described;
    }

    char text[16] = "start";
    float ratio = 0.5f;
    int count = 42;
    int flag = 2;
    struct {
        VECTOR3 vector{9.0f, 9.0f, 9.0f};
        float guard = -1.0f;  // the float behind a three-float field must stay untouched
    } position;
    VECTOR4 colour{9.0f, 9.0f, 9.0f, 9.0f};
    int laterCount = 42;
    int odd = 42;
    std::vector<BoundKey> boundKeys;
};

// A component for the INPUT slot with one property, to see where GetComponent's children go.
class InputStub : public EngineComponent {
public:
    InputStub() { addProperty("x", &x, PROPERTY_INT, 0); }
    const char* ClassName() const override { return "InputStub"; }
    EngineComponentType ComponentType() const override { return INPUT; }
    int x = 0;
};

EngineComponent* MakeInputStub(void* /*param*/) { return new InputStub(); }

// Collects the log (errors always pass the special mask) and puts every piece of
// library-wide state the base commands touch back in TearDown. The engine exists only in
// the tests that start it.
class BaseClassTest : public testing::Test {
protected:
    void SetUp() override
    {
        Lines().clear();
        ContentDirectoryStack::Clear();
        ContentDirectoryStack::SetScriptDirectory("");
        // The same level and mask are restored in TearDown, so every test starts and ends with
        // them.
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Vek::Log::SetSink(&CollectFromSink);
    }

    void TearDown() override
    {
        // Called whether or not the test started an engine.
        VekEngine::DeleteInstance();
        ResourceManager::Cleanup();
        ContentDirectoryStack::Clear();
        ContentDirectoryStack::SetScriptDirectory("");
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
    }

    static VekEngine* StartEngine()
    {
        VekEngine::CreateInstance();
        VekEngine* engine = VekEngine::Instance();
        // Engine messages go to the same list. Anything logged while the engine was being created
        // is dropped.
        engine->SetLogCallback(&CollectFromEngine);
        Lines().clear();
        return engine;
    }

    static ERROR_CODE Run(BaseClass& object, const std::string& script)
    {
        CommandTree tree;
        // A parse failure is reported, but the tree still runs and the test goes on.
        EXPECT_EQ(tree.Parse(script.c_str(), static_cast<int>(script.size())), ERROR_NONE) << script;
        return object.ExecuteCommandTree(&tree);
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : Lines()) {
            // Only lines beginning with "*** " count as errors.
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }
};

// ---- Properties ------------------------------------------------------------------------

struct AssignmentCase {
    const char* script;
    const char* field;
    const char* stored;  // the field afterwards
    const char* error;   // the one error line, or "" for none
};

TEST_F(BaseClassTest, AssignmentsStoreAcceptedKindsAndRefuseOthers)
{
    // Floats take integers or decimals; ints refuse decimals and COLOR. Bools read TRUE, yes, On,
    // Y and t as 1 and any other bare word as 0, but refuse strings and numbers. Strings refuse
    // bare words, and a VECTOR3 takes the first three parts of COLOR. A refused value leaves the
    // field unchanged and logs one invalid-argument line. An unknown name, or one in a different
    // case, logs a syntax error.
    const AssignmentCase cases[] = {
        {"ratio = 3", "ratio", "3", ""},
        {"ratio = 2.5", "ratio", "2.5", ""},
        {"ratio = \"3\"", "ratio", "0.5", "*** ERROR: invalid argument 'ratio'\n"},
        {"count = 3", "count", "3", ""},
        {"count = 3.5", "count", "42", "*** ERROR: invalid argument 'count'\n"},
        {"count = COLOR(1, 2)", "count", "42", "*** ERROR: invalid argument 'count'\n"},
        {"flag = TRUE", "flag", "1", ""},
        {"flag = yes", "flag", "1", ""},
        {"flag = On", "flag", "1", ""},
        {"flag = Y", "flag", "1", ""},
        {"flag = t", "flag", "1", ""},
        {"flag = off", "flag", "0", ""},
        {"flag = TRUTH", "flag", "0", ""},
        {"flag = \"TRUE\"", "flag", "2", "*** ERROR: invalid argument 'flag'\n"},
        {"flag = 1", "flag", "2", "*** ERROR: invalid argument 'flag'\n"},
        {"text = \"short\"", "text", "short", ""},
        {"text = \"twenty characters...\"", "text", "twenty characte", ""},
        {"text = name", "text", "start", "*** ERROR: invalid argument 'text'\n"},
        {"position = COLOR(1, 2, 3, 4)", "position", "1 2 3 | -1", ""},
        {"position = 1", "position", "9 9 9 | -1", "*** ERROR: invalid argument 'position'\n"},
        {"colour = COLOR(1, 2, 3, 4)", "colour", "1 2 3 4", ""},
        {"colour = \"red\"", "colour", "9 9 9 9", "*** ERROR: invalid argument 'colour'\n"},
        // The first registration of a name wins; the later one is never reached.
        {"count = 5", "laterCount", "42", ""},
        // An unknown property type takes any value and stores nothing.
        {"odd = 1", "odd", "42", ""},
        {"nothing = 1", "count", "42", "*** ERROR: syntax error 'nothing'\n"},
        {"Count = 1", "count", "42", "*** ERROR: syntax error 'Count'\n"},
    };
    for (const AssignmentCase& testCase : cases) {
        SCOPED_TRACE(testCase.script);
        Lines().clear();
        // A fresh object for each case, so every case starts from the initial field values.
        TestThing thing;
        const ERROR_CODE result = Run(thing, testCase.script);
        EXPECT_EQ(thing.Describe(testCase.field), testCase.stored);
        if (testCase.error[0] == '\0') {
            EXPECT_EQ(result, ERROR_NONE);
            EXPECT_TRUE(Lines().empty());
        } else {
            EXPECT_NE(result, ERROR_NONE);
            EXPECT_EQ(Lines(), std::vector<std::string>{testCase.error});
        }
    }
}

TEST_F(BaseClassTest, PropertyNamesOfSixteenOrMoreCharactersAreRefused)
{
    TestThing thing;
    int fifteen = 0;
    int sixteen = 0;
    // Names hold at most 15 characters. The 16-character name is refused with an error and never
    // becomes assignable, so its later assignment is a syntax error and sixteen stays 0.
    EXPECT_EQ(thing.AddIntProperty("fifteen_chars_x", &fifteen), ERROR_NONE);
    EXPECT_EQ(thing.AddIntProperty("sixteen_chars_xx", &sixteen), ERROR_FAILED);
    EXPECT_EQ(Lines(), std::vector<std::string>{"*** ERROR:  'sixteen_chars_xx' property name is too long\n"});

    Lines().clear();
    EXPECT_EQ(Run(thing, "fifteen_chars_x = 15"), ERROR_NONE);
    EXPECT_EQ(fifteen, 15);
    EXPECT_EQ(Run(thing, "sixteen_chars_xx = 16"), ERROR_SYNTAX);
    EXPECT_EQ(sixteen, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"*** ERROR: syntax error 'sixteen_chars_xx'\n"});
}

// ---- Base commands -----------------------------------------------------------------------

struct RefusedCommandCase {
    const char* script;
    ERROR_CODE result;
    const char* error;
};

TEST_F(BaseClassTest, UnknownCommandsAndWrongValueKindsAreRefused)
{
    // Unknown commands, wrong argument counts and wrong argument kinds are syntax errors naming
    // the class. Examples are a number for RunScript, a bare word for SetContentDirectory, and a
    // quoted key or value. GetComponent's refusals are invalid arguments naming the component.
    const RefusedCommandCase cases[] = {
        {"Bogus()", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'Bogus'\n"},
        {"Bogus(1, 2, 3)", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'Bogus'\n"},
        {"this()", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'this'\n"},
        {"RunScript(5)", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'RunScript'\n"},
        {"SetContentDirectory(data)", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'SetContentDirectory'\n"},
        {"BindInput(IK_UP)", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'BindInput'\n"},
        {"BindInput(\"IK_UP\", \"x\")", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'BindInput'\n"},
        {"ARG(\"1\", 2)", ERROR_SYNTAX, "*** ERROR: syntax error TestThing: 'ARG'\n"},
        {"GetComponent(WORLD) { count = 1; }", ERROR_INVALID_ARGUMENT,
         "*** ERROR: invalid argument GetComponent 'WORLD'\n"},
        {"GetComponent(\"INPUT\") { count = 1; }", ERROR_INVALID_ARGUMENT,
         "*** ERROR: invalid argument GetComponent 'INPUT'\n"},
        {"GetComponent(PLANET) { count = 1; }", ERROR_INVALID_ARGUMENT,
         "*** ERROR: invalid argument GetComponent 'PLANET'\n"},
    };
    for (const RefusedCommandCase& testCase : cases) {
        SCOPED_TRACE(testCase.script);
        Lines().clear();
        TestThing thing;
        EXPECT_EQ(Run(thing, testCase.script), testCase.result);
        EXPECT_EQ(Lines(), std::vector<std::string>{testCase.error});
        EXPECT_EQ(thing.count, 42);  // no child ran
    }
}

TEST_F(BaseClassTest, ThisRunsEveryChildOnTheObjectPastFailingOnes)
{
    TestThing thing;
    // The failing Bogus() is logged, but the assignment after it still runs and This returns
    // success.
    EXPECT_EQ(Run(thing, "This() { ratio = 1; Bogus() count = 5; }"), ERROR_NONE);
    EXPECT_EQ(thing.ratio, 1.0f);
    EXPECT_EQ(thing.count, 5);
    EXPECT_EQ(Errors(), std::vector<std::string>{"*** ERROR: syntax error TestThing: 'Bogus'\n"});
}

TEST_F(BaseClassTest, RunScriptRunsTheFileOnTheObjectAndRemembersItsDirectory)
{
    // Scripts are found through the content directory stack. thing.vek sets count to 7 and text to
    // "from file".
    ContentDirectoryStack::Push(VEK_TEST_FIXTURES);
    TestThing thing;
    EXPECT_EQ(Run(thing, "RunScript(\"thing.vek\")"), ERROR_NONE);
    EXPECT_EQ(thing.count, 7);
    EXPECT_STREQ(thing.text, "from file");

    // UseCurrentDirectory pushes the script's directory on top of the one pushed first, giving
    // depth 2.
    EXPECT_EQ(Run(thing, "UseCurrentDirectory()"), ERROR_NONE);
    EXPECT_STREQ(ContentDirectoryStack::Current(), VEK_TEST_FIXTURES);
    EXPECT_EQ(ContentDirectoryStack::Depth(), 2);

    // A missing file returns ERROR_FILE and logs an error.
    EXPECT_EQ(Run(thing, "RunScript(\"missing.vek\")"), ERROR_FILE);
    EXPECT_FALSE(Errors().empty());
}

TEST_F(BaseClassTest, ScriptsThatRunThemselvesStopWithAnError)
{
    ContentDirectoryStack::Push(VEK_TEST_FIXTURES);
    TestThing thing;
    // recurse.vek runs itself. Past the nesting limit RunScript fails with exactly this one error.
    EXPECT_EQ(Run(thing, "RunScript(\"recurse.vek\")"), ERROR_FAILED);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"*** ERROR:  'recurse.vek' nested too deeply (scripts running scripts)\n"});

    // The depth is given back on the way out: the object can run scripts again.
    Lines().clear();
    EXPECT_EQ(Run(thing, "RunScript(\"thing.vek\")"), ERROR_NONE);
    EXPECT_EQ(thing.count, 7);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BaseClassTest, ContentDirectoryCommandsWorkTheLibraryWideStack)
{
    TestThing thing;
    // AppendContentDirectory pushes a path below the current one, joined with a slash.
    EXPECT_EQ(Run(thing, "This() { SetContentDirectory(\"base\") AppendContentDirectory(\"sub\") }"), ERROR_NONE);
    EXPECT_STREQ(ContentDirectoryStack::Current(), "base/sub");
    EXPECT_EQ(ContentDirectoryStack::Depth(), 2);

    EXPECT_EQ(Run(thing, "PopContentDirectory()"), ERROR_NONE);
    EXPECT_STREQ(ContentDirectoryStack::Current(), "base");

    // UseCurrentDirectory pushes the script directory as it now stands, set by hand here, and logs
    // nothing.
    ContentDirectoryStack::SetScriptDirectory("scripts/");
    EXPECT_EQ(Run(thing, "UseCurrentDirectory()"), ERROR_NONE);
    EXPECT_STREQ(ContentDirectoryStack::Current(), "scripts/");
    EXPECT_EQ(ContentDirectoryStack::Depth(), 2);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(BaseClassTest, MakeResourceDirtyFlagsTheCachedScript)
{
    ContentDirectoryStack::Push(VEK_TEST_FIXTURES);
    CommandTree* script = nullptr;
    // MakeResourceDirty marks the cached tree, so the flag shows through this pointer to it.
    ASSERT_EQ(ResourceManager::LoadScript("thing.vek", &script), ERROR_NONE);
    ASSERT_EQ(script->dirty, 0);
    TestThing thing;
    EXPECT_EQ(Run(thing, "MakeResourceDirty(\"thing.vek\")"), ERROR_NONE);
    EXPECT_EQ(script->dirty, 1);
}

TEST_F(BaseClassTest, GetComponentRunsTheChildrenOnThatComponent)
{
    VekEngine* engine = StartEngine();
    // A factory for the INPUT slot gives GetComponent a component to find.
    engine->SetComponentFactory(INPUT, &MakeInputStub);
    auto* input = static_cast<InputStub*>(engine->CreateComponent(INPUT, nullptr));
    ASSERT_NE(input, nullptr);

    TestThing thing;
    // The children run on the found component. x is the stub's field. count is unknown there, so
    // it logs a syntax error without the class name and leaves thing alone.
    EXPECT_EQ(Run(thing, "GetComponent(INPUT) { x = 5; count = 1; }"), ERROR_NONE);
    EXPECT_EQ(input->x, 5);
    EXPECT_EQ(thing.count, 42);
    EXPECT_EQ(Errors(), std::vector<std::string>{"*** ERROR: syntax error 'count'\n"});
}

TEST_F(BaseClassTest, ArgStoresAHostVariable)
{
    TestThing thing;
    // Without an engine, ARG stores nothing and still succeeds.
    EXPECT_EQ(Run(thing, "ARG(1, \"ignored without an engine\")"), ERROR_NONE);

    VekEngine* engine = StartEngine();
    EXPECT_EQ(Run(thing, "ARG(1, \"x\")"), ERROR_NONE);
    EXPECT_EQ(engine->GetVariable(1)->kind, VALUE_STRING);
    EXPECT_STREQ(engine->GetVariable(1)->text, "x");
    // Writes to other slots, including -1, succeed and leave slot 1 as it was.
    EXPECT_EQ(Run(thing, "ARG(5, 2)"), ERROR_NONE);
    EXPECT_EQ(Run(thing, "ARG(-1, 2)"), ERROR_NONE);
    EXPECT_STREQ(engine->GetVariable(1)->text, "x");

    // A value written ARG(n) reads the variable at the moment its command runs.
    EXPECT_EQ(Run(thing, "count = ARG(2)"), ERROR_INVALID_ARGUMENT);  // variable 2 is still empty
    // Once slot 2 holds an int, the same assignment reads 17.
    engine->SetVariableInt(2, 17);
    EXPECT_EQ(Run(thing, "count = ARG(2)"), ERROR_NONE);
    EXPECT_EQ(thing.count, 17);
}

struct BindInputCase {
    const char* key;
    long id;
};

TEST_F(BaseClassTest, BindInputPassesTheParsedKeyToTheVirtual)
{
    // Each key name reaches BindInput as the id ParseInputIdentifier gives, -1 for an unknown
    // name, with the bound text passed through. Nothing is logged, even for the unknown name.
    const BindInputCase cases[] = {
        {"IK_UP", 64}, {"IK_A", 13}, {"IK_F10", 58}, {"IB_7", 12}, {"IA_3", 4}, {"bogus", -1},
    };
    for (const BindInputCase& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        TestThing thing;
        EXPECT_EQ(Run(thing, std::string("BindInput(") + testCase.key + ", \"Jump()\")"), ERROR_NONE);
        ASSERT_EQ(thing.boundKeys.size(), 1u);
        EXPECT_EQ(thing.boundKeys[0].key, testCase.id);
        EXPECT_EQ(thing.boundKeys[0].text, "Jump()");
    }
    EXPECT_TRUE(Lines().empty());
}

// ---- Input identifiers --------------------------------------------------------------------

TEST(InputIdentifierTest, NamesParseToTheirIdentifiers)
{
    // Ids come in blocks: IA_0 to IA_3 from 1, IB_0 to IB_7 from 5, letters from 13 (IK_F is the
    // letter, 13 + 5 = 18), digits from 39, F1 to F15 from 49, then named keys. Matching is case
    // sensitive. Function numbers outside 1 to 15 or followed by other characters, and unlisted
    // names, give -1. "IAx1" gives 2, as IA_1 would.
    const BindInputCase cases[] = {
        {"IA_0", 1},      {"IA_3", 4},        {"IAx1", 2},       {"IA_4", -1},     {"IB_0", 5},
        {"IB_7", 12},     {"IB_8", -1},       {"IK_A", 13},      {"IK_Z", 38},     {"IK_0", 39},
        {"IK_9", 48},     {"IK_F", 18},       {"IK_F1", 49},     {"IK_F9", 57},    {"IK_F0", -1},
        {"IK_F10", 58},   {"IK_F15", 63},     {"IK_F16", -1},    {"IK_F1X", -1},   {"IK_FA", -1},
        {"IK_F100", -1},  {"IK_AB", -1},      {"IK_a", -1},      {"IK_UP", 64},    {"IK_DOWN", 65},
        {"IK_LEFT", 66},  {"IK_RIGHT", 67},   {"IK_LCONTROL", 68}, {"IK_RCONTROL", 69}, {"IK_LSHIFT", 70},
        {"IK_RSHIFT", 71}, {"IK_ESC", 72},    {"IK_GRAVE", 73},  {"IK_BACKSPACE", 74}, {"IK_TAB", 75},
        {"IK_SPACE", 76}, {"IK_RETURN", 77},  {"IK_INSERT", 92}, {"IK_DELETE", 93}, {"IK_ESCAPE", -1},
        {"IK_up", -1},    {"ik_UP", -1},      {"IX_A", -1},      {"I", -1},        {"", -1},
    };
    for (const BindInputCase& testCase : cases) EXPECT_EQ(ParseInputIdentifier(testCase.key), testCase.id) << testCase.key;
    // A null name gives -1, the same as an unknown one.
    EXPECT_EQ(ParseInputIdentifier(nullptr), -1);
}

// ---- Safe references -------------------------------------------------------------------

TEST_F(BaseClassTest, CleanupClearsEveryReferenceToTheObject)
{
    TestThing thing;
    BaseClassPtr first;
    BaseClassPtr second;
    // Each reference registers with its target, and Cleanup clears every registered reference.
    first.SetPtr(&thing);
    second.SetPtr(&thing);
    EXPECT_EQ(first.Ptr(), &thing);
    EXPECT_EQ(second.IsNotNull(), 1);

    thing.Cleanup();
    EXPECT_EQ(first.Ptr(), nullptr);
    EXPECT_EQ(second.Ptr(), nullptr);
    EXPECT_EQ(first.IsNotNull(), 0);
}

TEST_F(BaseClassTest, ClearingOneReferenceLeavesTheOtherRegistered)
{
    TestThing thing;
    BaseClassPtr first;
    BaseClassPtr second;
    first.SetPtr(&thing);
    second.SetPtr(&thing);

    // ClearPtr unregisters only that one reference.
    first.ClearPtr();
    EXPECT_EQ(first.Ptr(), nullptr);
    EXPECT_EQ(second.Ptr(), &thing);
    thing.Cleanup();
    EXPECT_EQ(second.Ptr(), nullptr);
}

TEST_F(BaseClassTest, SetPtrMovesTheRegistration)
{
    TestThing thing;
    TestThing other;
    {
        // Pointing twice at the same target registers once: when this reference is gone,
        // the target must not reach back into it (ASan reports a stale registration).
        BaseClassPtr twice;
        twice.SetPtr(&thing);
        twice.SetPtr(&thing);
        EXPECT_EQ(twice.Ptr(), &thing);
    }
    thing.Cleanup();

    BaseClassPtr moved;
    moved.SetPtr(&thing);
    // Setting a new target moves the registration, so cleaning up the old target leaves moved on
    // other. Setting null unregisters it.
    moved.SetPtr(&other);
    thing.Cleanup();
    EXPECT_EQ(moved.Ptr(), &other);
    moved.SetPtr(nullptr);
    EXPECT_EQ(moved.Ptr(), nullptr);
    other.Cleanup();
}

TEST_F(BaseClassTest, DestroyingTheTargetOrTheReferenceUnregisters)
{
    BaseClassPtr reference;
    auto* thing = new TestThing();
    reference.SetPtr(thing);
    // Deleting the target clears the reference. Deleting a reference unregisters it, so the
    // target's later cleanup skips it.
    delete thing;
    EXPECT_EQ(reference.Ptr(), nullptr);

    TestThing kept;
    auto* dropped = new BaseClassPtr();
    dropped->SetPtr(&kept);
    delete dropped;
    kept.Cleanup();  // must not touch the freed reference
}

TEST_F(BaseClassTest, TypedReferencesHandOutTheirType)
{
    // ObjectPtr is a BaseClassPtr. TypedPtr<T> hands out a T*, so fields are reached without a
    // cast. A default reference is null.
    static_assert(std::is_base_of_v<BaseClassPtr, ObjectPtr>);
    TestThing thing;
    TypedPtr<TestThing> typed;
    typed.SetPtr(&thing);
    static_assert(std::is_same_v<decltype(typed.Ptr()), TestThing*>);
    typed->count = 3;
    EXPECT_EQ(thing.count, 3);
    thing.Cleanup();
    EXPECT_EQ(typed.Ptr(), nullptr);

    ObjectPtr object;
    EXPECT_EQ(object.IsNotNull(), 0);
}

} // namespace
