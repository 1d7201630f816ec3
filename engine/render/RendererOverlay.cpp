// The statistics overlay: frame-rate accumulators and the text lines of the counters.

#include "render/Renderer.h"
#include "render/TextRenderer.h"

#include <cstdio>

namespace {

// One text per statistic counter, in counter order; each starts with "%d", which FormatCount
// replaces with the counter's value.
constexpr const char* kCounterTexts[RENDER_STATISTIC_COUNT] = {
    "%d triangles",        "%d draw calls",         "%d Texture changes",      "%d Material changes",
    "%d Renderstate changes", "%d Texturestate changes", "%d buffer changes", "%d Shader changes",
    "%d visible objects",  "%d visible lights",
};

// Library-wide, as the overlay of any renderer shows the process's frame rate.
struct FrameRateAccumulators {
    // Starts beyond any real rate, so the first timed frame sets both highest and lowest.
    float highest = -1e38f;
    float lowest = 1e38f;
    float seconds = 0.0f;
    float triangles = 0.0f;
    int frames = 0;
    float framesPerSecond = 0.0f;
    float trianglesPerSecond = 0.0f;
};

// A single set of accumulators shared by every Renderer in the process.
FrameRateAccumulators g_rates;

const VECTOR4 kShadowColour{0.0f, 0.0f, 0.0f, 1.0f};
const VECTOR4 kFrameRateColour{0.5f, 0.5f, 0.5f, 1.0f};
// The shadow copy of the frame-rate line is drawn at this fixed position, offset by 0.0015 on each
// axis from the line's own position (x 1.0, y 0).
constexpr float kShadowX = 0.9985f;
constexpr float kShadowY = 0.0015f;

std::string FormatRate(float value, const char* unit)
{
    char text[64];
    // One decimal place: a value of 59.94 with unit "FPS" becomes "59.9 FPS".
    std::snprintf(text, sizeof(text), "%.1f %s", static_cast<double>(value), unit);
    return text;
}

// The counter texts all have the form "%d <what>".
std::string FormatCount(const char* counterText, std::uint32_t value)
{
    char text[64];
    // Skipping the first two characters drops the "%d", so "%d draw calls" with 12 becomes "12
    // draw calls".
    std::snprintf(text, sizeof(text), "%d%s", static_cast<int>(value), counterText + 2);
    return text;
}

} // namespace

void Renderer::updateOverlay(float seconds)
{
    // A zero or negative frame time is left out of highest and lowest but still counts as a frame.
    if (seconds > 0.0f) {
        const float rate = 1.0f / seconds;
        if (rate > g_rates.highest) g_rates.highest = rate;
        if (rate < g_rates.lowest) g_rates.lowest = rate;
    }
    g_rates.seconds += seconds;
    g_rates.triangles += static_cast<float>(m_statistics[STAT_PRIMITIVES]);
    ++g_rates.frames;
    bool resetHighLow = false;
    // Rates are recomputed once at least a second has accumulated: four frames of 0.25 s give
    // seconds 1.0, so framesPerSecond = 4 / 1.0 = 4, and all sums restart from zero.
    if (g_rates.seconds >= 1.0f) {
        g_rates.framesPerSecond = static_cast<float>(g_rates.frames) / g_rates.seconds;
        g_rates.trianglesPerSecond = g_rates.triangles / g_rates.seconds;
        g_rates.seconds = 0.0f;
        g_rates.triangles = 0.0f;
        g_rates.frames = 0;
        resetHighLow = true;
    }

    // Rebuilt every frame, so a flag turned off removes its lines at once; with every flag off the
    // list is empty.
    m_overlayLines.clear();
    if (m_showFps != 0) m_overlayLines.push_back(FormatRate(g_rates.framesPerSecond, "FPS"));
    if (m_showFpsHighLow != 0) {
        m_overlayLines.push_back(FormatRate(g_rates.highest, "H"));
        m_overlayLines.push_back(FormatRate(g_rates.lowest, "L"));
    }
    if (m_showRenderStats != 0) {
        char tps[64];
        std::snprintf(tps, sizeof(tps), "%.0f TPS", static_cast<double>(g_rates.trianglesPerSecond));
        m_overlayLines.push_back(tps);
        for (int counter = 0; counter < RENDER_STATISTIC_COUNT; ++counter)
            m_overlayLines.push_back(FormatCount(kCounterTexts[counter], m_statistics[counter]));
    }

    // Drawn before the reset below, so the H and L lines shown still include this frame's rate.
    drawOverlay();

    if (resetHighLow) {
        g_rates.highest = -1e38f;
        g_rates.lowest = 1e38f;
    }
    // Counters are zeroed after being shown, so each overlay reports one frame's counts and the
    // next frame accumulates from zero.
    for (std::uint32_t& counter : m_statistics) counter = 0;
}

// Right-aligned down the window's right edge, one line below the other. The frame-rate line
// is drawn twice, a black shadow first, and lends its grey to the lines below it.
void Renderer::drawOverlay() const
{
    // Without the frame-rate line, every line keeps TextSpec's default colour.
    TextSpec spec;
    spec.horizontalAlignment = TEXT_RIGHT;
    spec.x = 1.0f;
    if (m_showFps != 0) spec.colour = kFrameRateColour;
    for (std::size_t line = 0; line < m_overlayLines.size(); ++line) {
        // Each line sits one text size below the previous, counted from the top line at 0.
        spec.y = static_cast<float>(line) * spec.size;
        if (line == 0 && m_showFps != 0) {
            TextSpec shadow = spec;
            shadow.colour = kShadowColour;
            shadow.x = kShadowX;
            shadow.y = kShadowY;
            TextRenderer::Text(m_overlayLines[line].c_str(), &shadow);
        }
        TextRenderer::Text(m_overlayLines[line].c_str(), &spec);
    }
}
