/*
 * Tests the GLX context on windows of a private test display, each opened through X11HostWindow so
 * the context uses the engine's connection. They cover clearing a window and reading it back,
 * OpenGL error reporting by label and by name, presenting to a destroyed window, the cost of
 * SurfaceExists, and the context steps failing without a surface.
 */
#include "XTestDisplay.h"

#include <X11/Xlib.h>

#include "platform/GlxContext.h"
#include "platform/X11HostWindow.h"
#include "render/OpenGLErrors.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class GlxContextTest : public XDisplayLogTest {
protected:
    // The && chain runs acquiring the surface, checking the pixel format, creating the context and
    // making it current in that order, and stops at the first failure.
    static bool MakeReady(OpenGLContext& context)
    {
        return context.AcquireSurface() && context.PixelFormatSupportsOpenGL() && context.CreateContext() &&
               context.MakeCurrent();
    }
};

TEST_F(GlxContextTest, ClearsTheHostWindowThroughTheEnginesConnection)
{
    const Window id = display().CreateTopLevel(40, 30);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    GlxContext context(window.GetDisplay(), id);
    ASSERT_TRUE(MakeReady(context)) << LogText();
    EXPECT_NE(context.GetProcAddress("glActiveTextureARB"), nullptr);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(context.SwapBuffers()) << LogText();
    // glFinish waits for the drawing to complete before another connection reads the window's
    // pixels.
    glFinish();
    const std::vector<std::uint32_t> pixels = display().ReadPixels(id, 40, 30);
    ASSERT_EQ(pixels.size(), 40u * 30u);
    for (std::uint32_t pixel : pixels) ASSERT_EQ(pixel, 0xFF0000u);
    context.Release();
    EXPECT_FALSE(context.HasContext());
    display().Destroy(id);
}

TEST_F(GlxContextTest, OpenGLErrorsAreReportedWithTheirLabel)
{
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    GlxContext context(window.GetDisplay(), id);
    ASSERT_TRUE(MakeReady(context)) << LogText();
    EXPECT_EQ(CheckOpenGLError("quiet"), ERROR_NONE);
    // Both calls pass an invalid enum, so two errors are raised before the check below.
    glEnable(0x1234);         // not a capability
    glTexParameteri(0x1234, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // queued behind it
    EXPECT_EQ(CheckOpenGLError("CreateTexture"), ERROR_FAILED);
    EXPECT_NE(LogText().find("*** ERROR:  OpenGL: Invalid enum (CreateTexture)"), std::string::npos) << LogText();
    EXPECT_EQ(CheckOpenGLError("after"), ERROR_NONE) << "the queued error went with the first";
    context.Release();
    display().Destroy(id);
}

TEST(OpenGLErrorNameTest, NamesEachOpenGLError)
{
    const struct {
        unsigned error;
        const char* name;
    } kNames[] = {{GL_INVALID_ENUM, "Invalid enum"},         {GL_INVALID_VALUE, "Invalid value"},
                  {GL_INVALID_OPERATION, "Invalid operation"}, {GL_STACK_OVERFLOW, "Stack overflow"},
                  {GL_STACK_UNDERFLOW, "Stack underflow"},     {GL_OUT_OF_MEMORY, "Out of memory"},
                  {0x9999, "Unknown error"}};
    // 0x9999 lies outside the table and so gets the fallback name.
    for (const auto& entry : kNames) EXPECT_STREQ(OpenGLErrorName(entry.error), entry.name);
}

TEST_F(GlxContextTest, AVanishedWindowFailsToPresentWithoutEndingTheProcess)
{
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    GlxContext context(window.GetDisplay(), id);
    ASSERT_TRUE(MakeReady(context)) << LogText();
    // The window goes away while the context is still current. glClear is still issued, but the
    // swap must then return false and log rather than end the process.
    display().Destroy(id);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(context.SwapBuffers());
    EXPECT_NE(LogText().find("glXSwapBuffers failed"), std::string::npos) << LogText();
    context.Release();
}

// The renderer asks before every frame, so the question costs one request and its answer.
TEST_F(GlxContextTest, SurfaceExistsAsksTheServerWithOneRoundTrip)
{
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    Display* engine = window.GetDisplay();
    GlxContext context(engine, id);
    ASSERT_TRUE(MakeReady(context)) << LogText();
    // XSync empties the output queue first, so the difference in XNextRequest serials counts only
    // the requests SurfaceExists makes.
    XSync(engine, False);
    unsigned long sent = XNextRequest(engine);
    EXPECT_TRUE(context.SurfaceExists());
    EXPECT_EQ(XNextRequest(engine), sent + 1);
    display().Destroy(id);
    // The window was destroyed through the test display's own connection, yet the check on the
    // engine's connection still costs one request and now answers false.
    sent = XNextRequest(engine);
    EXPECT_FALSE(context.SurfaceExists());
    EXPECT_EQ(XNextRequest(engine), sent + 1);
    context.Release();
}

TEST_F(GlxContextTest, ContextStepsFailInOrderWithoutASurface)
{
    const Window id = display().CreateTopLevel(16, 16);
    X11HostWindow window;
    ASSERT_EQ(window.Open(id), ERROR_NONE) << LogText();
    GlxContext context(window.GetDisplay(), id);
    // No surface has been acquired, so each step must refuse on its own.
    EXPECT_FALSE(context.CreateContext());
    EXPECT_FALSE(context.MakeCurrent());
    EXPECT_FALSE(context.SwapBuffers());
    display().Destroy(id);
    // With the window gone, acquiring fails while reading the visual, and the log names that step.
    EXPECT_FALSE(context.AcquireSurface());
    EXPECT_NE(LogText().find("reading the window's visual failed"), std::string::npos) << LogText();
}

} // namespace
