/*
 * Tests X11Window over windows the test's connection creates on the private display. It covers
 * what the component reports about its host window, fullscreen placement and its restoring, the
 * refusal for child windows, the pointer grab that follows a hidden cursor, and the rejection of
 * bad ids. Each test wraps an id as a host would. ExpectGeometry reads position and size back
 * through the test's own connection after the component has acted.
 */
#include "XTestDisplay.h"

#include "platform/X11Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class X11WindowTest : public XDisplayLogTest {
protected:
    static std::unique_ptr<X11Window> Wrap(XWindow id)
    {
        return std::unique_ptr<X11Window>(X11Window::Create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id))));
    }
    // Position and size start at values no case expects, so a silent read failure still shows. A
    // failed ASSERT returns from this helper only, and the test goes on.
    void ExpectGeometry(XWindow id, int x, int y, unsigned width, unsigned height)
    {
        int atX = -1;
        int atY = -1;
        unsigned w = 0;
        unsigned h = 0;
        ASSERT_TRUE(display().Geometry(id, atX, atY, w, h));
        EXPECT_EQ(atX, x);
        EXPECT_EQ(atY, y);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }
};

TEST_F(X11WindowTest, IsTheWindowComponentOverTheHostsWindow)
{
    const XWindow id = display().CreateTopLevel(50, 40);
    auto window = Wrap(id);
    ASSERT_NE(window, nullptr) << LogText();
    EXPECT_STREQ(window->ClassName(), "X11 window");
    EXPECT_EQ(window->ComponentType(), WINDOW);
    EXPECT_EQ(window->Width(), 50u);
    EXPECT_EQ(window->Height(), 40u);
    EXPECT_EQ(window->NativeHandle(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    // Even without fullscreen or drawing, the component must already provide an OpenGL context.
    EXPECT_NE(window->GetOpenGLContext(), nullptr);
    window.reset();
    display().Destroy(id);
}

// Xvfb has no window manager, so the placement of the top-level window is what shows.
TEST_F(X11WindowTest, FullscreenPlacesTheTopLevelWindowAndLeavingRestoresIt)
{
    const XWindow id = display().CreateTopLevel(50, 40);
    display().Move(id, 10, 20);
    auto window = Wrap(id);
    ASSERT_NE(window, nullptr) << LogText();
    // EnterFullscreen returns 1 on success and puts the window at the origin with the requested
    // size. LeaveFullscreen with a size keeps the origin and takes that size. With 0 x 0 it puts
    // back the placement from before fullscreen: 10, 20 and 50 x 40.
    EXPECT_EQ(window->EnterFullscreen(200, 100), 1) << LogText();
    ExpectGeometry(id, 0, 0, 200, 100);
    window->LeaveFullscreen(120, 90);
    ExpectGeometry(id, 0, 0, 120, 90);
    window->EnterFullscreen(200, 100);
    window->LeaveFullscreen(0, 0);
    ExpectGeometry(id, 10, 20, 50, 40);
    window.reset();
    display().Destroy(id);
}

TEST_F(X11WindowTest, AChildWindowCannotGoFullscreen)
{
    const XWindow parent = display().CreateTopLevel(100, 100);
    const XWindow child = display().CreateChild(parent, 60, 50);
    auto window = Wrap(child);
    ASSERT_NE(window, nullptr) << LogText();
    // A child window gets 0, an error in the log, and keeps its 60 x 50 at its parent's origin.
    // Destroying the parent takes the child with it.
    EXPECT_EQ(window->EnterFullscreen(200, 100), 0);
    EXPECT_NE(LogText().find("*** ERROR:  fullscreen not supported in a window that is not top-most"), std::string::npos)
        << LogText();
    ExpectGeometry(child, 0, 0, 60, 50);
    window.reset();
    display().Destroy(parent);
}

TEST_F(X11WindowTest, AHiddenCursorIsFreedWhileInactiveAndTakenBackAfter)
{
    const XWindow id = display().CreateTopLevel(50, 40);
    auto window = Wrap(id);
    ASSERT_NE(window, nullptr) << LogText();
    // Hiding the cursor grabs the pointer. Deactivating releases the grab but remembers the cursor
    // is hidden, so activating grabs again. Once the cursor is visible, neither showing it nor
    // activating grabs anything.
    window->SetCursorVisible(0);
    EXPECT_FALSE(display().PointerIsFree());
    window->Activate(0);
    EXPECT_TRUE(display().PointerIsFree());
    EXPECT_EQ(window->CursorVisible(), 0);
    window->Activate(1);
    EXPECT_FALSE(display().PointerIsFree());
    window->SetCursorVisible(1);
    EXPECT_TRUE(display().PointerIsFree());
    window->Activate(1);  // visible: nothing to take back
    EXPECT_TRUE(display().PointerIsFree());
    window.reset();
    display().Destroy(id);
}

TEST_F(X11WindowTest, ABadWindowIdGivesNoComponent)
{
    // Both an id that names no window and a zero id give no component, and each writes its own log
    // message.
    EXPECT_EQ(Wrap(0x3fffffff), nullptr);
    EXPECT_NE(LogText().find("X11 window: 0x3fffffff is not a window"), std::string::npos) << LogText();
    EXPECT_EQ(Wrap(0), nullptr);
    EXPECT_NE(LogText().find("no window id given"), std::string::npos) << LogText();
}

} // namespace
