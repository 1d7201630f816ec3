#pragma once

#include "EngineOnXFixture.h"

#include "script/BaseClass.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Analytic pictures drawn by the OPENGL renderer on the host window of EngineOnXTest: the
// renderer clearing to black, scripts run on the engine or on any object, one frame drawn
// by a function, rectangles of one colour checked, and a solid font to write with.
class GlPictureTest : public EngineOnXTest {
protected:
    void TearDown() override;

    // The OPENGL renderer clearing to black; null when it cannot be made (see LogText()).
    Renderer* OpenBlackRenderer();
    // Parses text and runs its commands on target, or on the engine.
    static void RunScript(BaseClass& target, const std::string& text);
    void RunEngineScript(const std::string& text);
    // One frame with draw as the world's drawing; what the window shows.
    std::vector<std::uint32_t> FrameDrawing(const std::function<void(Renderer*)>& draw);
    // Every pixel of the rectangle equals colour, one pixel of edge tolerance left out.
    static void ExpectRectangle(const std::vector<std::uint32_t>& pixels, unsigned x0, unsigned x1, unsigned y0,
                                unsigned y1, std::uint32_t colour);
    // The name (path without extension) of a font whose every glyph is a solid white square:
    // the left top quarter of a white 16 x 16 picture. Written on first use, removed after
    // the test.
    std::string SolidFont();

private:
    std::filesystem::path m_fontDirectory;
};
