#pragma once

#include "VirtualDisplay.h"

// gtest first: Xlib defines macros (None, Bool, ...) that gtest's own names would meet.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

// A private Xvfb for one test suite, made the default display (DISPLAY) so that the engine's
// own connection reaches it, plus the test's connection to it playing the host.
class XTestDisplay {
public:
    XTestDisplay();
    ~XTestDisplay();

    bool Running() const { return m_host != nullptr; }
    Display* Host() const { return m_host; }

    // A mapped top-level window of the default visual, flushed, as hosts hand them over.
    Window CreateTopLevel(unsigned width, unsigned height);
    // A mapped child of parent.
    Window CreateChild(Window parent, unsigned width, unsigned height);
    void Destroy(Window window);

    // The window's pixels as 0x00RRGGBB, rows top first; empty when they cannot be read.
    std::vector<std::uint32_t> ReadPixels(Window window, unsigned width, unsigned height);

private:
    VirtualDisplay m_server;
    Display* m_host = nullptr;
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
