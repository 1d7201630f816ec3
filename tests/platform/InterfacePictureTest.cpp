// The interface and the console under the OPENGL renderer on a private Xvfb: widgets, a text
// and the cursor land where their layout puts them; the open console is drawn over the top of
// the window and typed into with real key presses.
#include "GlPictureFixture.h"
#include "platform/InputManager.h"
#include "render/Console.h"
#include "render/Interface.h"
#include "render/TextRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Xlib's window type would meet the engine's Window component: here it is XlibWindow.
#define Window XlibWindow
#include <X11/keysym.h>
#undef Window

namespace {

class InterfacePictureTest : public GlPictureTest {
protected:
    void SetUp() override
    {
        GlPictureTest::SetUp();
        if (IsSkipped()) return;
        display().Focus(hostWindow);
        ASSERT_NE(OpenBlackRenderer(), nullptr) << LogText();
        ASSERT_NE(engine->CreateComponent(INPUT, nullptr), nullptr);
        ASSERT_NE(engine->CreateComponent(TEXTRENDERER, nullptr), nullptr);
    }
};

// In the 64 x 48 window: a red quad over the top-left quarter holding a green one, a blue
// 12-pixel text square at (48, 24), and the white 8-pixel cursor centred at (32, 24).
TEST_F(InterfacePictureTest, WidgetsTextAndCursorLandWhereTheLayoutPutsThem)
{
    RunEngineScript("Engine() { CreateComponent(INTERFACE) { TakeInputControl() ShowCursor(TRUE) Cursor() { size = 8; }"
           "  AddWidget(GRAPHIC) { SetRect(RECT(0, 0, 0.5, 0.5)) SetColor(COLOR(1, 0, 0, 1))"
           "    AddWidget(GRAPHIC) { SetRect(RECT(0.5, 0.5, 0.5, 0.5)) SetColor(COLOR(0, 1, 0, 1)) } }"
           "  AddWidget(TEXT) { text = \"A\"; SetRect(RECT(0.75, 0.5, 0, 0.25)) SetColor(COLOR(0, 0, 1, 1)) } } }");
    ASSERT_NE(VekEngine::GetComponent(INTERFACE), nullptr) << LogText();
    static_cast<TextRenderer*>(VekEngine::GetComponent(TEXTRENDERER))->LoadFont(SolidFont().c_str());
    Frame();
    const std::vector<std::uint32_t> pixels = Frame();
    struct Area {
        unsigned x0, y0, x1, y1;
        std::uint32_t colour;
    };
    const Area areas[] = {
        {1, 1, 31, 11, 0xFF0000u},   {1, 12, 15, 23, 0xFF0000u}, {17, 13, 31, 23, 0x00FF00u},
        {49, 25, 59, 35, 0x0000FFu}, {33, 25, 39, 31, 0xFFFFFFu}, {41, 1, 63, 22, 0u},
        {1, 26, 31, 47, 0u},         {33, 34, 46, 47, 0u},
    };
    for (const Area& area : areas) {
        for (unsigned y = area.y0; y < area.y1; ++y) {
            for (unsigned x = area.x0; x < area.x1; ++x)
                ASSERT_EQ(At(pixels, x, y), area.colour) << "at " << x << "," << y;
        }
    }
}

// Height 1: the console covers the window once down; its grey background lies over the black
// clear colour and the typed line shows white at its bottom left.
TEST_F(InterfacePictureTest, TheOpenConsoleTakesRealKeysAndDrawsItsLine)
{
    if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
    RunEngineScript("Engine() { CreateComponent(CONSOLE) { height = 1.0; UseFont(\"" + SolidFont() + "\") ToggleConsole() } }");
    auto* console = static_cast<Console*>(VekEngine::GetComponent(CONSOLE));
    ASSERT_NE(console, nullptr) << LogText();
    ASSERT_GE(console->Font(), 0) << LogText();
    for (int frame = 0; frame < 30; ++frame) Frame();
    ASSERT_EQ(console->Slide(), 0.0f);
    const XKeySym keys[] = {XK_a, XK_Shift_L, XK_1};
    for (XKeySym key : keys) display().FakeKey(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) display().FakeKey(*it, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::string(console->CommandLine()) != ">a!" && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_STREQ(console->CommandLine(), ">a!");
    const std::vector<std::uint32_t> pixels = Frame();
    const std::uint32_t grey = At(pixels, 40, 10);
    EXPECT_TRUE(grey == 0x7F7F7Fu || grey == 0x808080u) << std::hex << grey;
    int white = 0;
    for (unsigned y = 40; y < kHeight; ++y) {
        for (unsigned x = 0; x < 20; ++x) white += At(pixels, x, y) == 0xFFFFFFu ? 1 : 0;
    }
    EXPECT_GE(white, 3 * 4 * 4) << "three glyphs of about 6 x 6 pixels";
    for (unsigned x = 24; x < kWidth; ++x) EXPECT_NE(At(pixels, x, 45), 0xFFFFFFu) << x;
}

} // namespace
