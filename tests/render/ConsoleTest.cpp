/*
 * Drives the console component through the interface fixture: a script toggles it open, then
 * frames of synthetic key events type into its command line. Keys turns text into press and
 * release events with shift wrapped around them. Open runs the toggle script and one frame before
 * any typing. The checks then read back the command line, history, slide, background quad and
 * input receiver. The tests cover the slide animation, typing, the line length limit, the
 * protected prompt, F1 recall, handing input back, the self-removal guard, history fed from the
 * log and font loading.
 */
#include "InterfaceFixture.h"
#include "render/Console.h"
#include "render/Material.h"
#include "render/VertexArray.h"

#include <cstring>

namespace {

// Records every event it is handed.
class Listener final : public BaseClass {
public:
    const char* ClassName() const override { return "Listener"; }
    // Only the event id is kept, so the tests can compare what reached the listener against a
    // plain int vector.
    void ProcessInput(InputData* input) override { heard.push_back(input->id); }
    std::vector<int> heard;
};

// The key presses (and shift around them) that type text on the console's keyboard.
std::vector<InputData> Keys(const std::string& text)
{
    // A character's position in a table sets its key id offset, so a shifted character gets the
    // same id as its unshifted partner: '!' is index 1 of kShiftedDigits, giving 39 + 1 = 40,
    // which is also '1' - 9.
    constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    constexpr char kPunctuation[] = "[]=,/\\'-.;";
    constexpr char kShiftedPunctuation[] = "{}+<?|\"_>:";
    std::vector<InputData> events;
    for (char c : text) {
        int id = -1;
        bool shift = false;
        // 'a' (97) - 84 = 13 and 'A' (65) - 52 = 13, so an upper-case letter is the same key with
        // shift held.
        if (c >= 'a' && c <= 'z') id = c - 84;
        else if (c >= 'A' && c <= 'Z') id = c - 52, shift = true;
        else if (c >= '0' && c <= '9') id = c - 9;
        else if (c == ' ') id = 76;
        else if (const char* at = std::strchr(kShiftedDigits, c)) id = 39 + static_cast<int>(at - kShiftedDigits), shift = true;
        else if (const char* p = std::strchr(kPunctuation, c)) id = 78 + static_cast<int>(p - kPunctuation);
        else if (const char* s = std::strchr(kShiftedPunctuation, c)) id = 78 + static_cast<int>(s - kShiftedPunctuation), shift = true;
        // Shift (70) is pressed before the key and released after it, so it is held for the whole
        // press.
        if (shift) events.push_back(Press(70));
        events.push_back(Press(id));
        events.push_back(Release(id));
        if (shift) events.push_back(Release(70));
    }
    return events;
}

constexpr int kReturn = 77;
constexpr int kF1 = 49;
constexpr int kBackspace = 74;

class ConsoleTest : public ScreenComponentTest {
protected:
    void SetUp() override
    {
        ScreenComponentTest::SetUp();
        // The assertion stops the test inside SetUp if creation fails, before any test body
        // dereferences console.
        console = static_cast<Console*>(engine->CreateComponent(CONSOLE, nullptr));
        ASSERT_NE(console, nullptr);
    }
    // Opens the console and lets it take input.
    void Open()
    {
        Run(*console, "This() { ToggleConsole() }");
        Frame();
    }
    // All events for the text go into a single frame, in typing order.
    void Type(const std::string& text) { Frame(Keys(text)); }

    Console* console = nullptr;
};

TEST_F(ConsoleTest, OpeningShowsAtOnceAndSlidesDownThenUpOverHalfASecond)
{
    EXPECT_EQ(console->IsVisible(), 0);
    // While hidden, Slide reads 1.0, the fully raised position.
    EXPECT_EQ(console->Slide(), 1.0f);
    // Height 0.5 and colour (1, 0.5, 0, 1) are set in the same script, so the half-way check below
    // has known numbers.
    Run(*console, "This() { ToggleConsole() height = 0.5; color = COLOR(1, 0.5, 0, 1); }");
    // Visibility turns on at once, before any frame has moved the slide.
    EXPECT_EQ(console->IsVisible(), 1);
    struct Step {
        float seconds, slide;
        int visible;
    };
    // The slide moves 2 units per second: each 0.125 s step takes it 1.0 → 0.75 → 0.5, and the 1 s
    // step clamps at 0. Every value is an exact binary fraction, so EXPECT_EQ on floats holds.
    const Step down[] = {{0.125f, 0.75f, 1}, {0.125f, 0.5f, 1}, {1.0f, 0.0f, 1}};
    for (const Step& step : down) {
        Frame({}, step.seconds);
        EXPECT_EQ(console->Slide(), step.slide);
        EXPECT_EQ(console->IsVisible(), step.visible);
    }
    Run(*console, "This() { ToggleConsole() }");
    // Going up, the first 0.25 s reaches 0.5, the second reaches 1.0 and hides the console, and a
    // further frame leaves it there.
    const Step up[] = {{0.25f, 0.5f, 1}, {0.25f, 1.0f, 0}, {0.25f, 1.0f, 0}};
    for (const Step& step : up) {
        Frame({}, step.seconds);
        if (step.slide == 0.5f) {
            // Draw is called only at the half-way step, so the background vertices hold that
            // frame's positions.
            console->Draw(renderer);
            // Half up in a 640 x 480 window: 120 pixels of the 240 show, at half colour.
            VertexArray* quad = console->Background().Vertices();
            EXPECT_EQ(quad->GetTransformedPosition(0)[1], -120.0f);
            EXPECT_EQ(quad->GetTransformedPosition(2)[0], 640.0f);
            EXPECT_EQ(quad->GetTransformedPosition(2)[1], 120.0f);
            // Every colour component and the alpha are scaled by the slide fraction: (1, 0.5, 0,
            // 1) × 0.5 gives (0.5, 0.25, 0, 0.5).
            EXPECT_EQ(*quad->GetColor(0), renderer->ColorToVertexColor(0.5f, 0.25f, 0.0f, 0.5f));
        }
        EXPECT_EQ(console->Slide(), step.slide);
        EXPECT_EQ(console->IsVisible(), step.visible);
    }
    EXPECT_EQ(console->GetMaterial()->destinationBlend, BlendModes::SRCCOLOR);
}

TEST_F(ConsoleTest, KeysTypeLettersDigitsAndPunctuationWithAndWithoutShift)
{
    Open();
    // The text touches every table in Keys, including upper case, space, backslash and double
    // quote.
    const std::string typed = "aZ09 )!@#$%^&*( []=,/\\'-.; {}+<?|\"_>:";
    Type(typed);
    // The command line keeps a '>' prompt ahead of the typed text.
    EXPECT_EQ(std::string(console->CommandLine()), ">" + typed);
    // Shift with 40 types '!' and plain 40 types '1' ('1' is 49, minus 9). The two backspaces
    // remove exactly those two characters.
    Frame({Press(70), Press(40), Release(70), Press(40), Press(72), Press(kBackspace), Press(kBackspace)});
    EXPECT_EQ(std::string(console->CommandLine()), ">" + typed) << "! and 1 typed, ESC types nothing";
}

TEST_F(ConsoleTest, TheLineHoldsAtMost127Characters)
{
    Open();
    Type(std::string(200, 'x'));
    // The 127 characters include the '>' prompt, so only 126 of the 200 x's are kept.
    EXPECT_EQ(std::strlen(console->CommandLine()), 127u);
}

// Backspace could delete the prompt and F1 before any command emptied the line; the next
// line then lost its first character ("exit" ran "xit").
TEST_F(ConsoleTest, ThePromptCannotBeDeletedAndF1WithoutALastCommandDoesNothing)
{
    Open();
    // Two backspaces on the bare prompt, then F1 before any command has run, must leave '>'
    // untouched.
    Frame({Press(kBackspace), Press(kBackspace), Press(kF1)});
    EXPECT_STREQ(console->CommandLine(), ">");
    Type("ex");
    // F1 with text typed but still no last command keeps the typed text as it is.
    Frame({Press(kF1)});
    EXPECT_STREQ(console->CommandLine(), ">ex");
    Type("it");
    // Return runs "exit", which sets ENGINE_QUIT. History stores the command without its prompt,
    // and the line goes back to '>'.
    Frame({Press(kReturn)});
    EXPECT_EQ(engine->State(), ENGINE_QUIT);
    EXPECT_STREQ(console->HistoryLine(0), "exit");
    EXPECT_STREQ(console->CommandLine(), ">");
}

TEST_F(ConsoleTest, ReturnRunsTheLineAndF1BringsItBack)
{
    Open();
    // The typed() call shows up as a "typed" entry in JournalComponent::marks.
    Type("GetComponent(SOUNDMANAGER) { typed() }");
    Frame({Press(kReturn)});
    EXPECT_EQ(JournalComponent::marks, std::vector<std::string>{"typed"});
    // LastCommand keeps the prompt, so F1 can copy it back to the command line unchanged.
    EXPECT_STREQ(console->LastCommand(), ">GetComponent(SOUNDMANAGER) { typed() }");
    Frame({Press(kF1)});
    EXPECT_STREQ(console->CommandLine(), ">GetComponent(SOUNDMANAGER) { typed() }");
    Frame({Press(kReturn)});
    // Running the recalled line adds a second mark.
    EXPECT_EQ(JournalComponent::marks.size(), 2u);
}

// Closing gave input back only to a remembered receiver: with none, the hidden console kept
// the keyboard and a typed exit + Return still quit the engine.
TEST_F(ConsoleTest, ClosingGivesInputBackToWhoeverHadItNobodyIncluded)
{
    Listener listener;
    // The first pass has a listener holding input before the console opens; the second pass has
    // nobody holding it.
    for (BaseClass* before : {static_cast<BaseClass*>(&listener), static_cast<BaseClass*>(nullptr)}) {
        // Clearing is needed because the listener keeps the events it heard in the first pass.
        listener.heard.clear();
        input->SetReceiver(before);
        Open();
        EXPECT_EQ(input->Receiver(), console);
        Type("q");
        EXPECT_TRUE(listener.heard.empty()) << "typing never reaches the object that had input";
        Run(*console, "This() { ToggleConsole() }");
        // Closing restores whatever receiver held input before opening, null included.
        EXPECT_EQ(input->Receiver(), before);
        // The line is saved to show that typing after the close changes nothing.
        const std::string line = console->CommandLine();
        Type("exit");
        Frame({Press(kReturn)});
        EXPECT_EQ(engine->State(), ENGINE_ACTIVE);
        EXPECT_EQ(console->CommandLine(), line);
    }
    EXPECT_EQ(listener.heard, std::vector<int>{}) << "the receiver is nobody now";
    input->SetReceiver(&listener);
    Open();
    // Removing the component while it is open also hands input back to the earlier receiver.
    engine->RemoveComponent(CONSOLE);
    EXPECT_EQ(input->Receiver(), &listener) << "a console going away gives input back";
    // listener lives on this function's stack, so the receiver is cleared before listener goes out
    // of scope.
    input->SetReceiver(nullptr);
}

// A typed RemoveComponent(CONSOLE) deleted the console inside its own input handling.
TEST_F(ConsoleTest, ATypedLineCannotRemoveTheConsoleUnderItself)
{
    Open();
    Type("RemoveComponent(CONSOLE)");
    // Keys maps 'a' to 13; the resulting ">a" shows the console still takes input after the
    // refused removal.
    Frame({Press(kReturn), Press(13)});
    EXPECT_EQ(VekEngine::GetComponent(CONSOLE), console);
    EXPECT_STREQ(console->CommandLine(), ">a");
    EXPECT_NE(std::string(console->HistoryLine(0)).find("cannot remove the CONSOLE component while it is running"),
              std::string::npos);
    EXPECT_STREQ(console->HistoryLine(1), "RemoveComponent(CONSOLE)");
    // Once closed and given a frame, the console is no longer handling input, and removal from
    // outside succeeds.
    Run(*console, "This() { ToggleConsole() }");
    Frame();
    engine->RemoveComponent(CONSOLE);
    EXPECT_EQ(VekEngine::GetComponent(CONSOLE), nullptr);
    // A log message after removal exercises logging when no console is left to take the line.
    Vek::Log::Message(Vek::LOG_LOW, "after the console\n");
}

TEST_F(ConsoleTest, TheHistoryKeepsTheLastTwentyLinesOfTheConsoleLog)
{
    for (int line = 0; line < 25; ++line) console->AddLine(("line " + std::to_string(line)).c_str());
    EXPECT_STREQ(console->HistoryLine(0), "line 24");
    EXPECT_STREQ(console->HistoryLine(19), "line 5");
    EXPECT_STREQ(console->HistoryLine(20), "");
    // Of these three log levels, LOG_MEDIUM never reaches the history; the other lines lose their
    // trailing newline.
    Vek::Log::Message(Vek::LOG_LOW, "low\n");
    Vek::Log::Message(Vek::LOG_MEDIUM, "medium\n");
    Vek::Log::Message(Vek::LOG_FORCED, "forced\n");
    // BaseError adds a line that carries "*** ERROR: " before its text, and that line becomes the
    // newest.
    BaseError(ERROR_FAILED, "special");
    EXPECT_NE(std::string(console->HistoryLine(0)).find("*** ERROR: "), std::string::npos);
    EXPECT_NE(std::string(console->HistoryLine(0)).find("special"), std::string::npos);
    EXPECT_STREQ(console->HistoryLine(1), "forced");
    EXPECT_STREQ(console->HistoryLine(2), "low");
    // A 300-character line is cut to 127 characters in the history.
    console->AddLine(std::string(300, 'y').c_str());
    EXPECT_EQ(std::strlen(console->HistoryLine(0)), 127u);
}

TEST_F(ConsoleTest, UseFontNeedsATextRenderer)
{
    // Without a TextRenderer, UseFont only writes one log line.
    Run(*console, "This() { UseFont(\"missing\") }");
    EXPECT_EQ(CountInLog("LoadFont ignored, no TextRenderer component"), 1);
    engine->CreateComponent(TEXTRENDERER, nullptr);
    Run(*console, "This() { UseFont(\"missing\") }");
    // With a TextRenderer present, a font that fails to load leaves Font at -1.
    EXPECT_EQ(console->Font(), -1);
}

} // namespace
