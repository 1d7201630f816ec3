/*
 * Checks the software surface an X11Window hands out: a 2 x 2 frame presented into host windows of
 * several sizes, the frame the surface keeps, and how it behaves once the X window or the
 * component is gone. Each test creates its own host window through the shared display, wraps its
 * id the way the engine would receive it, and releases the component before it destroys the
 * window.
 */
#include "XTestDisplay.h"

#include "platform/SoftwareSurface.h"
#include "platform/X11Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// 2 x 2: red, green over blue, white.
const std::vector<std::uint32_t> kFrame = {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff};

class X11SurfaceTest : public XDisplayLogTest {
protected:
    // The window id travels as a pointer-sized integer cast to void*, the same form hosts pass.
    // The unique_ptr takes ownership of what Create returns, which is null on failure.
    static std::unique_ptr<X11Window> Wrap(XWindow id)
    {
        return std::unique_ptr<X11Window>(X11Window::Create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id))));
    }
};

TEST_F(X11SurfaceTest, ShowsTheFrameScaledNearestNeighbourIntoTheClientArea)
{
    struct Case {
        unsigned width;
        unsigned height;
        std::vector<std::uint32_t> shown;
    };
    // Nearest neighbour maps target column x to source column x * 2 / width, rounded down. For 3 x
    // 3, columns 0, 1, 2 take source columns 0, 0, 1, and rows work the same way, which gives red
    // red green twice and then blue blue white. For 4 x 2, each pixel is doubled across.
    const std::vector<Case> cases = {
        {2, 2, kFrame},
        {4, 2, {0xff0000, 0xff0000, 0x00ff00, 0x00ff00, 0x0000ff, 0x0000ff, 0xffffff, 0xffffff}},
        {3, 3, {0xff0000, 0xff0000, 0x00ff00, 0xff0000, 0xff0000, 0x00ff00, 0x0000ff, 0x0000ff, 0xffffff}},
        {1, 1, {0xff0000}},
    };
    for (const Case& c : cases) {
        const XWindow id = display().CreateTopLevel(c.width, c.height);
        auto window = Wrap(id);
        ASSERT_NE(window, nullptr) << LogText();
        const std::shared_ptr<SoftwareSurface> surface = window->GetSoftwareSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(surface->PresentFrame(kFrame.data(), 2, 2)) << LogText();
        EXPECT_EQ(display().ReadPixels(id, c.width, c.height), c.shown) << c.width << " x " << c.height;
        // The component goes before its X window in every pass.
        window.reset();
        display().Destroy(id);
    }
}

TEST_F(X11SurfaceTest, KeepsTheLastFrameAndGoesWithTheWindow)
{
    const XWindow id = display().CreateTopLevel(8, 8);
    auto window = Wrap(id);
    ASSERT_NE(window, nullptr) << LogText();
    std::weak_ptr<SoftwareSurface> weak = window->GetSoftwareSurface();
    std::vector<std::uint32_t> kept;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // LastFrame fails before any frame has been presented, and afterwards returns the frame and
    // its size as they were given.
    EXPECT_FALSE(weak.lock()->LastFrame(kept, width, height));
    EXPECT_TRUE(weak.lock()->PresentFrame(kFrame.data(), 2, 2));
    ASSERT_TRUE(weak.lock()->LastFrame(kept, width, height));
    EXPECT_EQ(kept, kFrame);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    window.reset();
    // The window held the only lasting reference, so once it is reset the surface is gone.
    EXPECT_TRUE(weak.expired());
    display().Destroy(id);
}

// A surface kept past its window (a device that held on to it) no longer uses the closed
// connection; a window the host destroyed is reported, never the end of the process.
TEST_F(X11SurfaceTest, NeverTouchesXWhenTheWindowIsGone)
{
    const XWindow id = display().CreateTopLevel(8, 8);
    auto window = Wrap(id);
    ASSERT_NE(window, nullptr) << LogText();
    const std::shared_ptr<SoftwareSurface> surface = window->GetSoftwareSurface();
    display().Destroy(id);
    // Both presents fail, once after the X window is destroyed and once after the component is
    // also gone. Yet LastFrame still returns the frame that was passed in.
    EXPECT_FALSE(surface->PresentFrame(kFrame.data(), 2, 2));
    window.reset();
    EXPECT_FALSE(surface->PresentFrame(kFrame.data(), 2, 2));
    std::vector<std::uint32_t> kept;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EXPECT_TRUE(surface->LastFrame(kept, width, height));
    EXPECT_EQ(kept, kFrame);
}

} // namespace
