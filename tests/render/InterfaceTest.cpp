/*
 * Exercises the script-driven widget interface from end to end. The fixture creates an INTERFACE
 * component and feeds it command blocks through Script. It moves the cursor either directly or
 * through scripted input frames. It then reads back absolute rectangles, focus, event marks and
 * render bucket sizes. The layout test resizes to 800x600 explicitly, while the other tests run at
 * the fixture's window size, which the expectations put at 640x480 (the panel at 0.5 becomes 320,
 * and the cursor clamps at 640 - 32 = 608). Mark scripts append their names to
 * JournalComponent::marks, so that vector lists events in the order they fired.
 */
#include "InterfaceFixture.h"
#include "host/ComponentFactories.h"
#include "render/GraphicalWidget.h"
#include "render/Interface.h"
#include "render/Material.h"
#include "render/TextWidget.h"
#include "render/VertexArray.h"

#include <cmath>

namespace {

// Every test owns a fresh interface made in SetUp; the engine, renderer, input, log and journal
// come from ScreenComponentTest.
class InterfaceTest : public ScreenComponentTest {
protected:
    void SetUp() override
    {
        ScreenComponentTest::SetUp();
        // The interface is created through the engine so that it is registered there; later tests
        // compare VekEngine::GetComponent(INTERFACE) against this pointer.
        ui = static_cast<Interface*>(engine->CreateComponent(INTERFACE, nullptr));
        ASSERT_NE(ui, nullptr);
    }

    // Runs commands on the interface as a script block would.
    void Script(const std::string& block) { Run(*ui, ("This() { " + block + " }").c_str()); }
    // Returns null once the named widget has been removed, which several tests rely on.
    Widget* Named(const char* name) { return ui->GetWidget(name); }
    // A widget named name taking focus over the rectangle; extra joins its block.
    void AddTarget(const std::string& name, const char* rect, const std::string& extra = "")
    {
        // The rect text is pasted inside RECT(...), so it must be four comma-separated numbers
        // relative to the root; for example, "0, 0, 0.5, 1" is the left half of the window.
        Script("AddWidget(VIRTUAL) { name = \"" + name + "\"; takes_focus = TRUE; SetRect(RECT(" + rect + ")); " +
               extra + " }");
    }
    void PointAt(float x, float y)
    {
        // Writes the position straight into the interface, bypassing the clamping done for input
        // motion; the next Frame hit-tests at this point.
        ui->Cursor().x = x;
        ui->Cursor().y = y;
    }
    static std::string Rect(const Widget* widget)
    {
        // %g drops trailing zeros, so whole coordinates read as "80 120 240 240" and a fractional
        // one shows as, for example, 10.5.
        const WidgetRect& r = widget->AbsoluteRect();
        char text[96];
        std::snprintf(text, sizeof text, "%g %g %g %g", static_cast<double>(r.x), static_cast<double>(r.y),
                      static_cast<double>(r.w), static_cast<double>(r.h));
        return text;
    }

    // The engine creates and holds this component; the test never deletes it.
    Interface* ui = nullptr;
};

// --- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
    const char* settings;
    const char* at800x600;
    const char* at400x300;
};

TEST_F(InterfaceTest, RelativeRectanglesAndTreatmentsLayOutAgainstTheParentAndFollowResizes)
{
    // Each case lists the settings and the expected x y w h at 800x600 and after shrinking to
    // 400x300. For RECT(0.5, 0.5, 0.1, 0.1) the plain result is 400 300 80 60.
    // HorizontalTreatment(0) centres on x (370 = 400 - 30), and TRUE takes the width from the
    // parent height (0.1 * 600 = 60). Treatment 1 puts the right edge at x (320 = 400 - 80). The
    // vertical treatments act the same way on y, with TRUE taking the height from the width (0.1 *
    // 800 = 80).
    const LayoutCase cases[] = {
        {"SetRect(RECT(0.1, 0.2, 0.3, 0.4))", "80 120 240 240", "40 60 120 120"},
        {"HorizontalTreatment(0, TRUE) SetRect(RECT(0.5, 0.5, 0.1, 0.1))", "370 300 60 60", "185 150 30 30"},
        {"HorizontalTreatment(1, FALSE) SetRect(RECT(0.5, 0.5, 0.1, 0.1))", "320 300 80 60", "160 150 40 30"},
        {"VerticalTreatment(0, FALSE) SetRect(RECT(0.5, 0.5, 0.1, 0.1))", "400 270 80 60", "200 135 40 30"},
        {"VerticalTreatment(1, TRUE) SetRect(RECT(0.5, 0.5, 0.1, 0.1))", "400 220 80 80", "200 110 40 40"},
        {"HorizontalTreatment(0, TRUE) VerticalTreatment(0, TRUE) SetRect(RECT(0.5, 0.5, 0.2, 0.1))",
         "320 260 160 80", "160 130 80 40"},
        {"HorizontalTreatment(7, FALSE) VerticalTreatment(-3, FALSE) SetRect(RECT(0, 0, 1, 1))", "0 0 800 600",
         "0 0 400 300"},
    };
    // The window is resized before the loop and restored after each case, so every case starts at
    // 800x600.
    engine->WindowResized(800, 600);
    for (const LayoutCase& c : cases) {
        // Reset drops the previous case's widget, so "w" always names the widget just built.
        Script("Reset() AddWidget(VIRTUAL) { name = \"w\"; " + std::string(c.settings) + " }");
        ASSERT_NE(Named("w"), nullptr) << c.settings;
        EXPECT_EQ(Rect(Named("w")), c.at800x600) << c.settings;
        // Shrinking relays out the existing widget; the expected values are exactly half, since
        // every setting is relative.
        engine->WindowResized(400, 300);
        EXPECT_EQ(Rect(Named("w")), c.at400x300) << c.settings;
        engine->WindowResized(800, 600);
    }
}

TEST_F(InterfaceTest, ChildrenLayOutInsideTheirParentAndAGraphicalQuadFollows)
{
    // At 640x480 the panel is 320 240 320 240. The button inside it gets x = 320 + 0.25 * 320 =
    // 400, y = 240 + 0.5 * 240 = 360, w = 160 and h = 60.
    Script("AddWidget(GRAPHIC) { name = \"panel\"; SetRect(RECT(0.5, 0.5, 0.5, 0.5)); SetColor(COLOR(1, 0, 0, 1));"
           "  AddWidget(GRAPHIC) { name = \"button\"; SetRect(RECT(0.25, 0.5, 0.5, 0.25)) } }");
    EXPECT_EQ(Rect(Named("panel")), "320 240 320 240");
    EXPECT_EQ(Rect(Named("button")), "400 360 160 60");
    auto* button = static_cast<GraphicalWidget*>(Named("button"));
    VertexArray* quad = button->Quad().Vertices();
    // The corners run top-left, top-right, bottom-right, bottom-left around 400 360 160 60, each
    // at depth 0.9.
    const float expected[4][2] = {{400, 360}, {560, 360}, {560, 420}, {400, 420}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(quad->GetTransformedPosition(i)[0], expected[i][0]);
        EXPECT_EQ(quad->GetTransformedPosition(i)[1], expected[i][1]);
        EXPECT_EQ(quad->GetTransformedPosition(i)[2], 0.9f);
        EXPECT_EQ(*quad->GetColor(i), renderer->ColorToVertexColor(1, 1, 1, 1)) << "a new widget is white";
    }
    // The panel's SetColor reaches its own quad but, as the loop shows, not its child's.
    EXPECT_EQ(*static_cast<GraphicalWidget*>(Named("panel"))->Quad().Vertices()->GetColor(0),
              renderer->ColorToVertexColor(1, 0, 0, 1));
    // A widget's material is expected to carry no render flags, unlike a freshly created Material.
    EXPECT_EQ(button->GetMaterial()->renderFlags, 0u);
}

TEST_F(InterfaceTest, ATextWidgetPlacesItsTextInsideItsParent)
{
    // At 640x480 the box is 320 0 320 240, and the label takes its text area from it.
    Script("AddWidget(VIRTUAL) { name = \"box\"; SetRect(RECT(0.5, 0, 0.5, 0.5));"
           "  AddWidget(TEXT) { name = \"label\"; text = \"Hello\"; } }");
    auto* label = static_cast<TextWidget*>(Named("label"));
    ASSERT_NE(label, nullptr) << LogText();
    EXPECT_STREQ(label->Text(), "Hello");
    EXPECT_EQ(label->Spec().area, nullptr) << "the default spec until the first layout";
    EXPECT_EQ(label->Spec().size, 0.05f);
    // On a text widget, the treatments select the alignment (horizontal 0 gives centre, vertical 1
    // gives bottom). The relative rect supplies the text position, and its height supplies the
    // text size.
    Run(*label, "This() { HorizontalTreatment(0, FALSE) VerticalTreatment(1, FALSE) SetRect(RECT(0.5, 0.9, 0.1, 0.2))"
                " SetColor(COLOR(0, 1, 0, 1)) }");
    const TextSpec& spec = label->Spec();
    ASSERT_NE(spec.area, nullptr);
    // The area is the parent's absolute rect, while x and y stay relative (0.5, 0.9) and size
    // equals the rect height, 0.2.
    EXPECT_EQ(spec.area->x, 320.0f);
    EXPECT_EQ(spec.area->w, 320.0f);
    EXPECT_EQ(spec.area->h, 240.0f);
    EXPECT_EQ(spec.x, 0.5f);
    EXPECT_EQ(spec.y, 0.9f);
    EXPECT_EQ(spec.size, 0.2f);
    EXPECT_EQ(spec.horizontalAlignment, TEXT_CENTER);
    EXPECT_EQ(spec.verticalAlignment, TEXT_BOTTOM);
    EXPECT_EQ(spec.colour.y, 1.0f);
}

// --- Commands -------------------------------------------------------------------------------

TEST_F(InterfaceTest, CommandsReportWrongWordsAndKinds)
{
    // The BUTTON block creates nothing, and a quoted "VIRTUAL" is a string rather than a type
    // word, so the root stays empty.
    Script("AddWidget(BUTTON) { name = \"lost\"; } AddWidget(\"VIRTUAL\")");
    EXPECT_EQ(CountInLog("unknown widget type 'BUTTON'"), 1);
    EXPECT_EQ(CountInLog("invalid argument Interface::AddWidget"), 1);
    EXPECT_EQ(ui->Root().ChildCount(), 0u);
    // HOVER and the number 3 both fail AddEvent, hence two AddEvent errors. AddWidget(2) inside a
    // widget is reported under AddChildWidget. The outcome of SetColor(1) is not checked.
    Script("AddWidget(VIRTUAL) { name = \"w\"; AddEvent(HOVER, \"x.vek\") AddEvent(SETFOCUS, 3) SetRect(1)"
           " SetColor(1) AddWidget(2) }");
    EXPECT_EQ(CountInLog("unknown widget event 'HOVER'"), 1);
    EXPECT_EQ(CountInLog("invalid argument Widget::AddEvent"), 2);
    EXPECT_EQ(CountInLog("invalid argument SetRect"), 1);
    EXPECT_EQ(CountInLog("invalid argument AddChildWidget"), 1);
    // The rejected SETFOCUS leaves the script as an empty string, not null.
    EXPECT_STREQ(Named("w")->EventScript(WIDGET_SETFOCUS), "");
    // Only the second ClearScreen fails; the first one sets the renderer's clear colour.
    Script("ClearScreen(COLOR(0.5, 0.25, 0, 1)) ClearScreen(2) ShowCursor(TRUE) Cursor() { size = 16; }");
    EXPECT_EQ(renderer->ClearColor().x, 0.5f);
    EXPECT_EQ(CountInLog("invalid argument Interface::ClearScreen"), 1);
    EXPECT_EQ(ui->CursorShown(), 1);
    // The cursor has not been moved, so it sits at the window centre, 320 240.
    EXPECT_EQ(ui->Cursor().x, 320.0f);
    EXPECT_EQ(ui->Cursor().y, 240.0f);
    EXPECT_EQ(ui->Cursor().Size(), 16.0f);
}

// --- Focus and events -----------------------------------------------------------------------

TEST_F(InterfaceTest, HitTestsAreStrictAndOnlyWidgetsTakingFocusAreFocused)
{
    // Frame covers 0 0 320 240 and takes no focus. Inner covers 160 120 160 120 and is hidden, yet
    // the cases below still focus it, so hiding does not keep a widget out of hit tests.
    Script("AddWidget(VIRTUAL) { name = \"frame\"; SetRect(RECT(0, 0, 0.5, 0.5));"
           "  AddWidget(VIRTUAL) { name = \"inner\"; takes_focus = TRUE; hidden = TRUE;"
           "    SetRect(RECT(0.5, 0.5, 0.5, 0.5)) } }");
    struct Point {
        float x, y;
        const char* focused;
    };
    // A point on an edge (160,120 or 320,200) misses, while 161,121 and 319,239 hit, so a hit
    // needs both coordinates strictly inside. The point 100,100 lies only in frame, which takes no
    // focus.
    const Point points[] = {
        {100, 100, nullptr}, {160, 120, nullptr}, {161, 121, "inner"}, {319, 239, "inner"}, {320, 200, nullptr},
    };
    for (const Point& p : points) {
        PointAt(p.x, p.y);
        // Focus is decided when a frame runs, not when the cursor is written.
        Frame();
        const Widget* focused = ui->FocusedWidget();
        // EXPECT_STREQ treats two nulls as equal, so "nothing focused" compares cleanly against
        // nullptr.
        EXPECT_STREQ(focused != nullptr ? focused->Name() : nullptr, p.focused) << p.x << "," << p.y;
    }
}

TEST_F(InterfaceTest, MovingTheCursorFiresLoseFocusThenSetFocus)
{
    // Each mark script records its own name, so marks lists the events in firing order.
    for (const char* mark : {"a_set", "a_lose", "b_set", "b_lose"}) WriteMark(mark, mark);
    // Widget a is the left half (x 0..320) and b is the right half.
    AddTarget("a", "0, 0, 0.5, 1", "AddEvent(SETFOCUS, \"a_set.vek\") AddEvent(LOSEFOCUS, \"a_lose.vek\")");
    AddTarget("b", "0.5, 0, 0.5, 1", "AddEvent(SETFOCUS, \"b_set.vek\") AddEvent(LOSEFOCUS, \"b_lose.vek\")");
    // Without input control, the scripted Motion events would not reach the interface.
    Script("TakeInputControl()");
    Frame({Motion(100, 100)});
    Frame();
    Frame({Motion(300, 0)});
    Frame({Motion(1000, 1000)});  // clamped inside b
    Frame({Motion(-500, 0)});
    // The first frame focuses a, and the empty frame changes nothing. Moving into b gives a_lose
    // before b_set. The clamped move stays in b and fires nothing. Moving back gives b_lose, then
    // a_set.
    EXPECT_EQ(JournalComponent::marks, (std::vector<std::string>{"a_set", "a_lose", "b_set", "b_lose", "a_set"}));
}

TEST_F(InterfaceTest, MouseButtonZeroClicksTheFocusedWidgetOnPressAndRelease)
{
    WriteMark("click", "click");
    AddTarget("a", "0, 0, 1, 1", "AddEvent(LEFTCLICK, \"click.vek\")");
    Script("TakeInputControl()");
    // No frame has focused a yet, so these presses click nothing.
    Frame({Press(INPUT_MOUSE_BUTTON_0), Release(INPUT_MOUSE_BUTTON_0)});  // nothing focused yet
    PointAt(10, 10);
    Frame();
    // The press and the release of button 0 each click once, giving two marks; the press of the
    // next button clicks nothing.
    Frame({Press(INPUT_MOUSE_BUTTON_0), Release(INPUT_MOUSE_BUTTON_0), Press(INPUT_MOUSE_BUTTON_0 + 1)});
    EXPECT_EQ(JournalComponent::marks.size(), 2u);
    // Once the reader reports no mouse, presses no longer become clicks, even though a is still
    // focused.
    ScriptedInputReader::hasMouse = false;
    Frame({Press(INPUT_MOUSE_BUTTON_0)});
    EXPECT_EQ(JournalComponent::marks.size(), 2u) << "no mouse, no clicks";
}

// The old order (lower clamp, then upper) left a cursor larger than the window at a
// negative position.
TEST_F(InterfaceTest, TheCursorStaysInsideTheWindowEvenWhenLargerThanIt)
{
    struct Move {
        float size, dx, dy, x, y;
    };
    // At 640x480 with a 32-pixel cursor, x stays in 0..608 and y in 0..448 (window size minus
    // cursor size), and fractional positions are kept. With size 1000 the upper bound 640 - 1000
    // is negative, and the expected 0 shows that the lower bound is applied last.
    const Move moves[] = {
        {32, 10000, 10000, 608, 448}, {32, -50, -50, 0, 0}, {32, 10.5f, 20, 10.5f, 20},
        {1000, 50, 50, 0, 0},         {1000, -50, 5, 0, 0},
    };
    for (const Move& m : moves) {
        Script("Cursor() { size = " + std::to_string(m.size) + "; }");
        // Each move starts from the origin, so dx and dy are the targets before clamping.
        PointAt(0, 0);
        InputData motion = Motion(m.dx, m.dy);
        // Motion is handled directly by ProcessInput, without a frame, so the clamped position can
        // be read at once.
        ui->ProcessInput(&motion);
        EXPECT_EQ(ui->Cursor().x, m.x) << m.size << " " << m.dx;
        EXPECT_EQ(ui->Cursor().y, m.y) << m.size << " " << m.dy;
    }
}

TEST_F(InterfaceTest, TheCursorIsDrawnOnlyWhileShownAndReceivingInput)
{
    // Returns only the overlay items that this Draw adds, so earlier draws do not skew the count.
    auto overlayAfterDraw = [this] {
        const int before = renderer->BucketSize(RENDERBUCKET_OVERLAY);
        ui->Draw(renderer);
        return renderer->BucketSize(RENDERBUCKET_OVERLAY) - before;
    };
    EXPECT_EQ(overlayAfterDraw(), 0);
    Script("ShowCursor(TRUE)");
    EXPECT_EQ(overlayAfterDraw(), 0) << "another object receives input";
    // Taking input control supplies the second condition; the size and colour are then checked on
    // the quad.
    Script("TakeInputControl() Cursor() { size = 8; color = COLOR(1, 0, 0, 1); }");
    PointAt(10.75f, 20.5f);
    EXPECT_EQ(overlayAfterDraw(), 1);
    VertexArray* quad = ui->Cursor().Quad().Vertices();
    // The quad starts at the floored cursor position (10.75 becomes 10) and is 8 pixels tall, so
    // vertex 2's y is 20 + 8 = 28.
    EXPECT_EQ(quad->GetTransformedPosition(0)[0], 10.0f);
    EXPECT_EQ(quad->GetTransformedPosition(2)[1], 28.0f);
    EXPECT_EQ(*quad->GetColor(3), renderer->ColorToVertexColor(1, 0, 0, 1));
}

// --- One-shot widgets and clones ------------------------------------------------------------

TEST_F(InterfaceTest, AOneShotWidgetIsDrawnInOneFrameAndAHiddenOneWaits)
{
    // Flash is drawn once and removed. Later is hidden, so it is neither drawn nor removed yet.
    // Stays is drawn on every Draw.
    Script("AddWidget(GRAPHIC) { name = \"flash\"; one_shot = TRUE; }"
           "AddWidget(GRAPHIC) { name = \"later\"; one_shot = TRUE; hidden = TRUE; }"
           "AddWidget(GRAPHIC) { name = \"stays\"; }");
    const int before = renderer->BucketSize(RENDERBUCKET_INTERFACE);
    ui->Draw(renderer);
    // The two items are flash and stays; the hidden widget adds nothing.
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_INTERFACE) - before, 2);
    EXPECT_EQ(Named("flash"), nullptr);
    ASSERT_NE(Named("later"), nullptr);
    // Hide(0) shows the widget, so the next Draw draws it once and then releases it.
    Named("later")->Hide(0);
    ui->Draw(renderer);
    EXPECT_EQ(Named("later"), nullptr);
    EXPECT_NE(Named("stays"), nullptr);
    // Both released one-shot widgets went back to the graphic pool.
    EXPECT_EQ(ui->Pools().Idle(WIDGET_GRAPHIC), 2u);
}

TEST_F(InterfaceTest, ACloneSitsUnderTheRootButLaysOutAgainstItsSourcesParent)
{
    // At 640x480 the box is 320 240 320 240. Src inside it is 480 360 160 120 and has a SETFOCUS
    // script and one child.
    Script("AddWidget(VIRTUAL) { name = \"box\"; SetRect(RECT(0.5, 0.5, 0.5, 0.5));"
           "  AddWidget(TEXT) { name = \"src\"; text = \"copy me\"; takes_focus = TRUE; SetRect(RECT(0.5, 0.5, 0.5, 0.5));"
           "    AddEvent(SETFOCUS, \"x.vek\") AddWidget(VIRTUAL) { } } }");
    Widget* clone = ui->CloneWidget(Named("src"), 1);
    ASSERT_NE(clone, nullptr);
    // The clone is inserted as the root's first child and owned there, while LayoutParent still
    // points at box, which gives the same 480 360 160 120.
    EXPECT_EQ(ui->Root().Child(0), clone);
    EXPECT_EQ(clone->Owner(), &ui->Root());
    EXPECT_EQ(clone->LayoutParent(), Named("box"));
    EXPECT_EQ(Rect(clone), "480 360 160 120");
    // Children and event scripts are not copied; the text and the focus flag are.
    EXPECT_EQ(clone->ChildCount(), 0u);
    EXPECT_STREQ(clone->EventScript(WIDGET_SETFOCUS), "");
    EXPECT_STREQ(static_cast<TextWidget*>(clone)->Text(), "copy me");
    EXPECT_EQ(clone->TakesFocus(), 1);
}

// The clone kept a plain pointer to its source's parent: once that parent went back to its
// pool and was taken again, the clone laid out against a stranger.
TEST_F(InterfaceTest, ACloneWhoseLayoutParentIsReleasedFallsBackToTheRoot)
{
    // The box is one-shot, so the first Draw releases it together with src, which the clone lays
    // out against.
    Script("AddWidget(VIRTUAL) { name = \"box\"; one_shot = TRUE; SetRect(RECT(0.5, 0.5, 0.5, 0.5));"
           "  AddWidget(VIRTUAL) { name = \"src\"; SetRect(RECT(0.5, 0.5, 0.5, 0.5)) } }");
    Widget* clone = ui->CloneWidget(Named("src"), 0);
    ASSERT_NE(clone, nullptr);
    ui->Draw(renderer);  // the one-shot box goes, with the source
    ASSERT_EQ(Named("box"), nullptr);
    // The stranger is built after the release and may reuse the box's pooled widget; the clone
    // must not lay out against it.
    Script("AddWidget(VIRTUAL) { name = \"stranger\"; SetRect(RECT(0, 0, 0.25, 0.25)) }");
    // The resize forces a relayout. Against the root at 800x600, RECT(0.5, 0.5, 0.5, 0.5) gives
    // 400 300 400 300.
    engine->WindowResized(800, 600);
    EXPECT_EQ(clone->LayoutParent(), &ui->Root());
    EXPECT_EQ(Rect(clone), "400 300 400 300");
}

TEST_F(InterfaceTest, ExportedOperationsTakeNullQuietly)
{
    // This is the only widget, so the final child count must stay 1.
    Script("AddWidget(TEXT) { name = \"t\"; text = \"kept\"; }");
    EXPECT_EQ(ui->CloneWidget(nullptr, 0), nullptr);
    EXPECT_EQ(ui->GetWidget(nullptr), nullptr);
    EXPECT_EQ(ui->Root().FindWidget(nullptr), nullptr);
    // A null text leaves the previous text in place.
    Named("t")->SetText(nullptr);
    EXPECT_STREQ(static_cast<TextWidget*>(Named("t"))->Text(), "kept");
    // The value 3 is not a widget type, so nothing is added and null comes back.
    EXPECT_EQ(ui->AddWidget(static_cast<WIDGET_TYPE>(3), 0), nullptr);
    EXPECT_EQ(ui->Root().ChildCount(), 1u);
}

// --- Widgets released while they are in use -------------------------------------------------

// The candidate was a plain pointer: a LOSEFOCUS script that emptied the interface (by a
// reset, or by possessing an object, which takes camera control) left it pointing at a
// released widget, whose SETFOCUS still ran and which became the focus.
TEST_F(InterfaceTest, ALoseFocusScriptThatEmptiesTheInterfaceLeavesNoFocus)
{
    // A real world lets possess.vek add and possess an object; AllowObjectType(Object, 4) permits
    // that object type in it.
    engine->SetComponentFactory(WORLD, DefaultComponentFactory(WORLD));
    EngineComponent* world = engine->CreateComponent(WORLD, nullptr);
    ASSERT_NE(world, nullptr);
    Run(*world, "This() { AllowObjectType(Object, 4) }");
    WriteScript("reset.vek", "GetComponent(INTERFACE) { Reset() }");
    WriteScript("possess.vek", "GetComponent(WORLD) { AddObject(Object) { Possess() } }");
    WriteMark("b_set", "b_set");
    // The targets are rebuilt on each pass because the previous pass left the interface empty.
    for (const char* script : {"reset.vek", "possess.vek"}) {
        AddTarget("a", "0, 0, 0.5, 1", std::string("AddEvent(LOSEFOCUS, \"") + script + "\")");
        AddTarget("b", "0.5, 0, 0.5, 1", "AddEvent(SETFOCUS, \"b_set.vek\")");
        PointAt(100, 100);
        Frame();
        ASSERT_EQ(ui->FocusedWidget(), Named("a")) << script;
        // Moving onto b first runs a's LOSEFOCUS, which empties the interface. After that, b's
        // SETFOCUS must not run, and nothing may stay focused.
        PointAt(500, 100);
        Frame();
        EXPECT_EQ(ui->FocusedWidget(), nullptr) << script;
        EXPECT_TRUE(JournalComponent::marks.empty()) << script;
        EXPECT_EQ(ui->Root().ChildCount(), 0u) << script;
    }
    // The possess pass leaves the new object holding input.
    EXPECT_NE(input->Receiver(), nullptr) << "the possessed object took input";
}

// The focused widget was a plain pointer: once removed it still got LOSEFOCUS (and its name
// was drawn) from the released widget.
TEST_F(InterfaceTest, AFocusedWidgetThatIsRemovedLosesTheFocusSilently)
{
    WriteMark("a_lose", "a_lose");
    // Covers three ways of removing the focused widget: showing a one-shot widget so the next draw
    // releases it, a script Reset, and CleanupRootWidget.
    for (const char* how : {"one_shot", "Reset", "CleanupRootWidget"}) {
        JournalComponent::marks.clear();
        Script("Reset()");
        // Being hidden keeps the one-shot a alive across frames until it is shown.
        AddTarget("a", "0, 0, 0.5, 1", "hidden = TRUE; one_shot = TRUE; AddEvent(LOSEFOCUS, \"a_lose.vek\")");
        PointAt(100, 100);
        Frame();
        ASSERT_EQ(ui->FocusedWidget(), Named("a")) << how;
        if (std::string(how) == "one_shot") Named("a")->Hide(0);
        else if (std::string(how) == "Reset") Script("Reset()");
        else ui->CleanupRootWidget();
        PointAt(500, 100);
        // In the one_shot case the first frame draws and releases a; by the second frame the
        // cursor is over nothing. In no case may a's LOSEFOCUS script run.
        Frame();
        Frame();
        EXPECT_EQ(Named("a"), nullptr) << how;
        EXPECT_EQ(ui->FocusedWidget(), nullptr) << how;
        EXPECT_TRUE(JournalComponent::marks.empty()) << how;
    }
}

// Event scripts ran without the interface marked running, so a LEFTCLICK script could delete
// the interface inside its own input handling.
TEST_F(InterfaceTest, AnEventScriptCannotRemoveTheInterfaceUnderItself)
{
    // The script tries to replace the interface from inside the interface's own event handling.
    WriteScript("remove.vek", "Engine() { RemoveComponent(INTERFACE) CreateComponent(INTERFACE) }");
    for (const char* event : {"LEFTCLICK", "SETFOCUS"}) {
        // Reset also drops the a left by the previous pass.
        Script(std::string("Reset() TakeInputControl()"));
        AddTarget("a", "0, 0, 1, 1", std::string("AddEvent(") + event + ", \"remove.vek\")");
        PointAt(10, 10);
        // Two frames with a press give both the SETFOCUS case and the LEFTCLICK case a chance to
        // run the script.
        Frame({Press(INPUT_MOUSE_BUTTON_0)});
        Frame({Press(INPUT_MOUSE_BUTTON_0)});
        // The removal is refused and logged, so the component the test holds is still the
        // engine's.
        EXPECT_EQ(VekEngine::GetComponent(INTERFACE), ui) << event;
        EXPECT_GE(CountInLog("cannot remove the INTERFACE component while it is running"), 1) << event;
    }
    // Once no event is running, removing the interface from outside succeeds.
    Script("Reset()");
    Frame();
    engine->RemoveComponent(INTERFACE);
    EXPECT_EQ(VekEngine::GetComponent(INTERFACE), nullptr);
}

TEST_F(InterfaceTest, AnEventScriptThatResetsOrRewritesItsWidgetRunsToTheEnd)
{
    // The script resets the interface, adds a full-window focusable widget and, as its last step,
    // marks "done" through SOUNDMANAGER, so the mark proves it ran past the reset.
    WriteScript("rewrite.vek", "Engine() { GetComponent(INTERFACE) { Reset() AddWidget(VIRTUAL) { name = \"new\";"
                               " takes_focus = TRUE; SetRect(RECT(0, 0, 1, 1)) } } GetComponent(SOUNDMANAGER) { done() } }");
    AddTarget("a", "0, 0, 1, 1", "AddEvent(LEFTCLICK, \"rewrite.vek\")");
    Script("TakeInputControl()");
    PointAt(10, 10);
    // This frame focuses a under the cursor before the click.
    Frame();
    Frame({Press(INPUT_MOUSE_BUTTON_0), Release(INPUT_MOUSE_BUTTON_0)});
    // There is a single "done" because the release finds no focused widget after the reset.
    EXPECT_EQ(JournalComponent::marks, std::vector<std::string>{"done"}) << "the focus went with the reset";
    Frame();
    // The next frame hit-tests again and focuses the new widget under the cursor.
    EXPECT_EQ(ui->FocusedWidget(), Named("new"));
}

} // namespace
