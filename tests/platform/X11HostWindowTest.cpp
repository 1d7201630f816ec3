/*
 * Tests X11HostWindow on windows the test makes through its own host connection to the private
 * display. Opening reads a window's size and whether it is top-level, bad ids are logged and
 * rejected, hiding the cursor grabs the pointer, fullscreen is a window-manager state request, and
 * a window destroyed underneath makes later calls fail without ending the process. The last two
 * tests check X11ErrorTrap on the engine's connection: how many round trips it costs, counted
 * through XNextRequest, and that errors of the host connection still reach the host's own handler.
 */
#include "XTestDisplay.h"

#include <X11/Xlib.h>

#include "platform/X11ErrorTrap.h"
#include "platform/X11HostWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using X11HostWindowTest = XDisplayLogTest;

TEST_F(X11HostWindowTest, ReadsTheClientSizeOfAHostWindow)
{
    // Open gets only the id; the sizes it reads must be the ones the window was created with.
    const Window id = display().CreateTopLevel(120, 80);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    EXPECT_EQ(window.OpenedWidth(), 120u);
    EXPECT_EQ(window.OpenedHeight(), 80u);
    EXPECT_TRUE(window.IsTopLevel());
    display().Destroy(id);
}

TEST_F(X11HostWindowTest, BadWindowIdsAreReportedNotFatal)
{
    // Three ids that draw errors; each must give ERROR_INVALID_ARGUMENT, an error line in the log
    // and no display kept.
    for (const unsigned long id : {0ul, 0x3ffffffful, static_cast<unsigned long>(DefaultRootWindow(display().Host())) + 12345}) {
        SCOPED_TRACE(id);
        ClearLog();
        X11HostWindow window;
        EXPECT_EQ(window.Open(id), ERROR_INVALID_ARGUMENT);
        EXPECT_NE(LogText().find("*** ERROR: "), std::string::npos) << LogText();
        EXPECT_NE(LogText().find("is not a window on display"), std::string::npos) << LogText();
        EXPECT_EQ(window.GetDisplay(), nullptr);
    }
    // ClearLog runs at the start of each pass, so this reads the log of the last id only.
    EXPECT_NE(LogText().find("BadWindow"), std::string::npos) << LogText();
}

TEST_F(X11HostWindowTest, AChildWindowIsNotTopLevel)
{
    const Window parent = display().CreateTopLevel(100, 100);
    const Window child = display().CreateChild(parent, 50, 40);
    X11HostWindow window;
    ASSERT_EQ(window.Open(child), ERROR_NONE) << LogText();
    EXPECT_FALSE(window.IsTopLevel());
    // Destroying the parent also destroys the child, so the child needs no call of its own.
    display().Destroy(parent);
}

TEST_F(X11HostWindowTest, AWindowTransientForAnotherIsNotTopLevel)
{
    const Window owner = display().CreateTopLevel(100, 100);
    const Window dialog = display().CreateTopLevel(50, 40);
    XSetTransientForHint(display().Host(), dialog, owner);
    // The sync makes the hint reach the server before Open reads it over the engine's separate
    // connection.
    XSync(display().Host(), False);
    X11HostWindow window;
    ASSERT_EQ(window.Open(dialog), ERROR_NONE) << LogText();
    EXPECT_FALSE(window.IsTopLevel());
    display().Destroy(dialog);
    display().Destroy(owner);
}

TEST_F(X11HostWindowTest, HidingTheCursorGrabsThePointerUntilShownAgain)
{
    const Window id = display().CreateTopLevel(64, 64);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    // The host connection sees a grab the engine's connection holds, so it can tell when the
    // pointer is confined.
    ASSERT_TRUE(display().PointerIsFree());
    EXPECT_TRUE(window.HideAndConfineCursor());
    EXPECT_TRUE(window.HideAndConfineCursor());  // twice: still hidden and confined
    EXPECT_FALSE(display().PointerIsFree());
    window.ShowCursor();
    EXPECT_TRUE(display().PointerIsFree());
    window.HideAndConfineCursor();
    window.Close();  // closing lets go of the pointer too
    EXPECT_TRUE(display().PointerIsFree());
    display().Destroy(id);
}

TEST_F(X11HostWindowTest, AVanishedWindowFailsEveryRequestWithoutEndingTheProcess)
{
    const Window id = display().CreateTopLevel(64, 64);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    // The window vanishes under the open object; every later call must return false or do nothing,
    // and Close must still complete.
    display().Destroy(id);
    EXPECT_FALSE(window.HideAndConfineCursor());
    window.ShowCursor();
    EXPECT_FALSE(window.RequestFullscreen(true));
    EXPECT_FALSE(window.Place(0, 0, 10, 10));
    EXPECT_FALSE(window.IsTopLevel());
    window.Close();
}

TEST_F(X11HostWindowTest, FullscreenIsAskedOfTheWindowManager)
{
    // Xvfb runs no window manager: an unmapped window carries the request in its state
    // property for the manager to read when it maps the window.
    Display* host = display().Host();
    const Window id = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 30, 20, 0, 0, 0);
    XSync(host, False);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    ASSERT_TRUE(window.RequestFullscreen(true));
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to four 32-bit items of the state property; exactly one, the fullscreen atom, must
    // be there.
    XGetWindowProperty(host, id, XInternAtom(host, "_NET_WM_STATE", False), 0, 4, False, AnyPropertyType, &type,
                       &format, &count, &remaining, &data);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(reinterpret_cast<Atom*>(data)[0], XInternAtom(host, "_NET_WM_STATE_FULLSCREEN", False));
    XFree(data);
    // Withdrawing the request must succeed as well.
    EXPECT_TRUE(window.RequestFullscreen(false));
    display().Destroy(id);
}

// Each sync is a round trip; a trap adds none where a reply has already answered its requests.
TEST_F(X11HostWindowTest, ATrapSyncsOnlyWhatNoReplyHasAnswered)
{
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    Display* engine = window.GetDisplay();
    // Requests on this id draw an error, as the first block shows.
    const Window missing = 0x3fffffff;
    // One request with a reply (or an error in its place).
    const auto readGeometry = [engine](Window of) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        return XGetGeometry(engine, of, &root, &x, &y, &width, &height, &border, &depth);
    };
    // After the sync nothing is pending; XNextRequest gives the next request's serial, so
    // differences count requests sent, a sync being one of them.
    XSync(engine, False);
    unsigned long sent = XNextRequest(engine);
    {
        X11ErrorTrap trap(engine);
        EXPECT_EQ(readGeometry(missing), 0);
        EXPECT_TRUE(trap.Failed());
    }
    // The query's error answers it, so the trap adds no sync: the count rises by exactly 1.
    EXPECT_EQ(XNextRequest(engine), sent + 1) << "the query's error answered it";
    sent = XNextRequest(engine);
    {
        X11ErrorTrap trap(engine);
        XUnmapWindow(engine, missing);  // its error arrives before the reply that follows
        EXPECT_NE(readGeometry(id), 0);
        EXPECT_TRUE(trap.Failed());
    }
    // Unmap and query take two serials; the reply shows the server handled the unmap first, so no
    // sync is added.
    EXPECT_EQ(XNextRequest(engine), sent + 2) << "the reply answered both requests";
    sent = XNextRequest(engine);
    {
        X11ErrorTrap trap(engine);
        XUnmapWindow(engine, missing);  // no reply: only a sync brings its error
        EXPECT_TRUE(trap.Failed());
    }
    // Unmap takes one serial and the sync inside Failed() one more; leaving the trap adds none, as
    // nothing new was sent.
    EXPECT_EQ(XNextRequest(engine), sent + 2) << "one sync, by Failed()";
    sent = XNextRequest(engine);
    {
        X11ErrorTrap trap(engine);
        XUnmapWindow(engine, missing);
    }
    // Without a Failed() call, the trap's destructor makes the one sync: again 2.
    EXPECT_EQ(XNextRequest(engine), sent + 2) << "leaving the trap synced";
    display().Destroy(id);
}

TEST_F(X11HostWindowTest, ErrorsOfOtherConnectionsGoToTheirOwnHandler)
{
    // A lambda that captures nothing converts to the Xlib handler pointer, so it counts through a
    // static, reset because the static outlives each run.
    static int s_hostErrors = 0;
    s_hostErrors = 0;
    Display* host = display().Host();
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        ++s_hostErrors;
        return 0;
    });
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    {
        X11ErrorTrap trap(window.GetDisplay());
        XUnmapWindow(host, 0x3fffffff);  // the host's own mistake, handled while the engine traps
        // The host's sync brings its error to the host's handler while the engine's trap is open.
        XSync(host, False);
        // The trap must not see the host's error; the host handler must have counted exactly one.
        EXPECT_FALSE(trap.Failed());
    }
    EXPECT_EQ(s_hostErrors, 1);
    // Restoring the previous handler keeps later tests on the handler they expect.
    XSetErrorHandler(previous);
    display().Destroy(id);
}

} // namespace
