#pragma once

#include "VirtualDisplay.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Xlib stays out of this header: its Window type and macros would meet the engine's names.
struct _XDisplay;
using XWindow = unsigned long;
using XKeySym = unsigned long;

// A private Xvfb for one test suite, made the default display (DISPLAY) so that the engine's
// own connection reaches it, plus the test's connection to it playing the host.
class XTestDisplay {
public:
    XTestDisplay();
    ~XTestDisplay();

    bool Running() const { return m_host != nullptr; }
    _XDisplay* Host() const { return m_host; }

    // A mapped top-level window of the default visual, flushed, as hosts hand them over.
    XWindow CreateTopLevel(unsigned width, unsigned height);
    // A mapped child of parent.
    XWindow CreateChild(XWindow parent, unsigned width, unsigned height);
    void Destroy(XWindow window);
    void Move(XWindow window, int x, int y);
    // The window's position relative to the root and its size; false when it is gone.
    bool Geometry(XWindow window, int& x, int& y, unsigned& width, unsigned& height);
    // Whether another client could grab the pointer now.
    bool PointerIsFree();

    // Whether the server plays input through XTest; FakeKey needs it.
    bool HasXTest();
    // Gives window the keyboard focus, as a user's click would.
    void Focus(XWindow window);
    // Presses or releases the key of keysym, through XTest, as the user would.
    void FakeKey(XKeySym keysym, bool press);

    // The window's pixels as 0x00RRGGBB, rows top first; empty when they cannot be read.
    std::vector<std::uint32_t> ReadPixels(XWindow window, unsigned width, unsigned height);

private:
    VirtualDisplay m_server;
    _XDisplay* m_host = nullptr;
};

// Shares one display among the tests of a suite; each test skips when there is none.
class XDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_display = new XTestDisplay(); }
    static void TearDownTestSuite()
    {
        delete s_display;
        s_display = nullptr;
    }
    void SetUp() override
    {
        if (s_display == nullptr || !s_display->Running()) GTEST_SKIP() << "Xvfb is not available";
    }
    XTestDisplay& display() { return *s_display; }

    static inline XTestDisplay* s_display = nullptr;
};

// An XDisplayTest that collects the engine's log (LOG_LOW and above) for each test in
// LogText(); the level goes back to LOG_FORCED after it.
class XDisplayLogTest : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        s_log.clear();
        Vek::Log::SetSink(&Collect);
        Vek::Log::SetLevel(Vek::LOG_LOW);
    }
    void TearDown() override
    {
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
    }

    static const std::string& LogText() { return s_log; }
    static void ClearLog() { s_log.clear(); }

private:
    static void Collect(const char* text, bool /*toConsole*/) { s_log += text; }
    static inline std::string s_log;
};
