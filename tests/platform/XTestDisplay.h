#pragma once

#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Xlib stays out of this header: its Window type and macros would meet the engine's names.
struct _XDisplay;
using XWindow = unsigned long;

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
