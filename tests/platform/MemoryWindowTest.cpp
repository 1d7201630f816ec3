/*
 * Checks the memory-backed surface and the window the engine falls back to when there is no
 * display. MemorySurface keeps only the last frame it accepted, and a refused frame leaves that
 * frame unchanged. The window hands its surface out as a weak pointer that expires once the
 * component is destroyed. Last copies a surface's latest frame and its size into a Frame record.
 */
#include "host/ComponentFactories.h"
#include "platform/MemorySurface.h"
#include "platform/MemoryWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Three pixels, so the array serves both a 3 x 1 and a 1 x 2 frame.
const std::vector<std::uint32_t> kFrame = {0x00112233, 0x00445566, 0x00778899};

struct Frame {
    bool presented = false;
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Frame Last(const SoftwareSurface& surface)
{
    Frame frame;
    frame.presented = surface.LastFrame(frame.pixels, frame.width, frame.height);
    return frame;
}

TEST(MemorySurface, KeepsTheLastFrameAndRefusesFramesItCannotHold)
{
    MemorySurface surface;
    EXPECT_FALSE(Last(surface).presented);
    EXPECT_TRUE(surface.PresentFrame(kFrame.data(), 3, 1));
    // The 1 x 2 frame reads the first two pixels and replaces the 3 x 1 frame.
    EXPECT_TRUE(surface.PresentFrame(kFrame.data(), 1, 2));
    const std::uint32_t* none = nullptr;
    // A null pixel pointer, a zero width or height, and a width of 16385 are all refused. None of
    // them changes the accepted 1 x 2 frame.
    EXPECT_FALSE(surface.PresentFrame(none, 3, 1));
    EXPECT_FALSE(surface.PresentFrame(kFrame.data(), 0, 1));
    EXPECT_FALSE(surface.PresentFrame(kFrame.data(), 1, 0));
    EXPECT_FALSE(surface.PresentFrame(kFrame.data(), 16385, 1));
    const Frame frame = Last(surface);
    EXPECT_TRUE(frame.presented);
    EXPECT_EQ(frame.pixels, std::vector<std::uint32_t>({0x00112233, 0x00445566}));
    EXPECT_EQ(frame.width, 1u);
    EXPECT_EQ(frame.height, 2u);
}

// No display is needed: the factory makes a memory window when the host gives no window.
TEST(MemoryWindow, IsTheWindowComponentOfAHostWithoutAWindow)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    // DISPLAY is unset so that the default WINDOW factory finds no display. It is restored right
    // after, so later code sees its previous value.
    unsetenv("DISPLAY");
    std::unique_ptr<EngineComponent> component(DefaultComponentFactory(WINDOW)(nullptr));
    if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_NE(component, nullptr);
    auto& window = static_cast<Window&>(*component);
    EXPECT_STREQ(window.ClassName(), "Memory window");
    EXPECT_EQ(window.ComponentType(), WINDOW);
    EXPECT_EQ(window.NativeHandle(), nullptr);
    EXPECT_EQ(window.GetOpenGLContext(), nullptr);
    // The window starts at width 0, and only WindowResized sets its size.
    EXPECT_EQ(window.Width(), 0u);
    EXPECT_EQ(window.EnterFullscreen(640, 480), 0);
    window.WindowResized(320, 240);
    EXPECT_EQ(window.Width(), 320u);
    EXPECT_EQ(window.Height(), 240u);

    // The weak pointer stays valid while the window lives, and expires once the component is
    // reset.
    std::weak_ptr<SoftwareSurface> surface = window.GetSoftwareSurface();
    ASSERT_FALSE(surface.expired());
    EXPECT_TRUE(surface.lock()->PresentFrame(kFrame.data(), 3, 1));
    EXPECT_EQ(Last(*window.GetSoftwareSurface()).pixels, kFrame);
    component.reset();
    EXPECT_TRUE(surface.expired());
}

} // namespace
