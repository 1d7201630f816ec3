// The interface and the console under the OPENGL renderer on a private Xvfb: widgets, a text
// and the cursor land where their layout puts them; the open console is drawn over the top of
// the window and typed into with real key presses.
#include "EngineOnXFixture.h"
#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "platform/InputManager.h"
#include "render/Console.h"
#include "render/Interface.h"
#include "render/TextRenderer.h"
#include "script/CommandTree.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

// Xlib's window type would meet the engine's Window component: here it is XlibWindow.
#define Window XlibWindow
#include <X11/keysym.h>
#undef Window

namespace {

// Every glyph is the left top quarter of a white 16 x 16 picture: a solid square.
void WriteSolidFont(const std::string& base)
{
    std::string table(BitmapFont::kFileSize, '\0');
    auto put = [&table](std::size_t offset, std::uint32_t value) {
        for (int index = 0; index < 4; ++index) table[offset + index] = static_cast<char>(value >> (8 * index));
    };
    put(0, 16);
    put(4, 16);
    put(8, 10);
    for (std::size_t index = 0; index < 95; ++index) {
        put(BitmapFont::kHeaderSize + index * 16 + 8, std::bit_cast<std::uint32_t>(0.5f));
        put(BitmapFont::kHeaderSize + index * 16 + 12, std::bit_cast<std::uint32_t>(0.5f));
    }
    std::ofstream(base + ".fnt", std::ios::binary) << table;
    Texture white(16, 16);
    std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{255});
    ASSERT_EQ(ImageFile::WriteBMP(white, (base + ".bmp").c_str()), ERROR_NONE);
}

class InterfacePictureTest : public EngineOnXTest {
protected:
    void SetUp() override
    {
        EngineOnXTest::SetUp();
        if (IsSkipped()) return;
        directory = std::filesystem::temp_directory_path() / ("vek_glui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        WriteSolidFont((directory / "solid").string());
        display().Focus(hostWindow);
        Renderer* renderer = OpenRenderer();
        ASSERT_NE(renderer, nullptr) << LogText();
        renderer->SetClearColor(VECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
        ASSERT_NE(engine->CreateComponent(INPUT, nullptr), nullptr);
        ASSERT_NE(engine->CreateComponent(TEXTRENDERER, nullptr), nullptr);
    }
    void TearDown() override
    {
        EngineOnXTest::TearDown();
        std::filesystem::remove_all(directory);
    }
    void Script(const std::string& text)
    {
        CommandTree tree;
        ASSERT_EQ(tree.Parse(text.c_str(), static_cast<int>(text.size())), ERROR_NONE);
        engine->ExecuteCommand(&tree);
    }
    std::string Font() const { return (directory / "solid").string(); }

    std::filesystem::path directory;
};

// In the 64 x 48 window: a red quad over the top-left quarter holding a green one, a blue
// 12-pixel text square at (48, 24), and the white 8-pixel cursor centred at (32, 24).
TEST_F(InterfacePictureTest, WidgetsTextAndCursorLandWhereTheLayoutPutsThem)
{
    Script("Engine() { CreateComponent(INTERFACE) { TakeInputControl() ShowCursor(TRUE) Cursor() { size = 8; }"
           "  AddWidget(GRAPHIC) { SetRect(RECT(0, 0, 0.5, 0.5)) SetColor(COLOR(1, 0, 0, 1))"
           "    AddWidget(GRAPHIC) { SetRect(RECT(0.5, 0.5, 0.5, 0.5)) SetColor(COLOR(0, 1, 0, 1)) } }"
           "  AddWidget(TEXT) { text = \"A\"; SetRect(RECT(0.75, 0.5, 0, 0.25)) SetColor(COLOR(0, 0, 1, 1)) } } }");
    ASSERT_NE(VekEngine::GetComponent(INTERFACE), nullptr) << LogText();
    static_cast<TextRenderer*>(VekEngine::GetComponent(TEXTRENDERER))->LoadFont(Font().c_str());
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
    Script("Engine() { CreateComponent(CONSOLE) { height = 1.0; UseFont(\"" + Font() + "\") ToggleConsole() } }");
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
