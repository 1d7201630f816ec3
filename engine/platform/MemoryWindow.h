#pragma once

#include "platform/MemorySurface.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>

// The WINDOW component of a host without a display: created when the host gives no native
// window. Its size is whatever the host sets through WindowResized (0 x 0 until then);
// software renderers present into a memory surface that keeps the last frame. It has no
// cursor and no OpenGL context, and cannot cover the screen.
class MemoryWindow final : public Window {
public:
    MemoryWindow() : Window(0, 0), m_surface(std::make_shared<MemorySurface>()) {}

    const char* ClassName() const override { return "Memory window"; }
    void* NativeHandle() const override { return nullptr; }
    std::shared_ptr<SoftwareSurface> GetSoftwareSurface() override { return m_surface; }
    // 0 with an error: there is no screen to cover.
    int EnterFullscreen(std::uint32_t width, std::uint32_t height) override;
    void LeaveFullscreen(std::uint32_t, std::uint32_t) override {}
    void ApplyCursorState(int) override {}

private:
    std::shared_ptr<MemorySurface> m_surface;
};
