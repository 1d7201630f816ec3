/*
 * Records each fullscreen and cursor call with its arguments as a text line in calls; entering
 * fullscreen always returns 1.
 */
#include "FakeWindow.h"

int FakeWindow::EnterFullscreen(std::uint32_t width, std::uint32_t height)
{
    calls.push_back("EnterFullscreen(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    return 1;
}

void FakeWindow::LeaveFullscreen(std::uint32_t width, std::uint32_t height)
{
    calls.push_back("LeaveFullscreen(" + std::to_string(width) + ", " + std::to_string(height) + ")");
}

void FakeWindow::ApplyCursorState(int show) { calls.push_back("ApplyCursorState(" + std::to_string(show) + ")"); }

// The parameter is ignored, and every window is 640 x 480.
EngineComponent* CreateFakeWindow(void*) { return new FakeWindow(640, 480); }
