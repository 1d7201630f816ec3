#pragma once

#include "platform/MemorySurface.h"
#include "platform/Window.h"

#include <memory>

#include <string>
#include <vector>

// A WINDOW component without a window system: a size, a cursor state and a fullscreen
// switch that always works, each call recorded, and a memory surface that keeps what a
// software renderer presents.
class FakeWindow : public Window {
public:
    FakeWindow(std::uint32_t width, std::uint32_t height) : Window(width, height) {}
    const char* ClassName() const override { return "Fake window"; }
    void* NativeHandle() const override { return nullptr; }
    int EnterFullscreen(std::uint32_t width, std::uint32_t height) override;
    void LeaveFullscreen(std::uint32_t width, std::uint32_t height) override;
    void ApplyCursorState(int show) override;
    std::shared_ptr<SoftwareSurface> GetSoftwareSurface() override { return surface; }

    std::vector<std::string> calls;
    std::shared_ptr<MemorySurface> surface = std::make_shared<MemorySurface>();
};

// The WINDOW factory of test builds: a 640 x 480 fake window.
EngineComponent* CreateFakeWindow(void* param);
