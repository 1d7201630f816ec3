#include "world/RendererSceneDebugDrawer.h"

#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/TextRenderer.h"

namespace {

// Small white text, its left end at the node.
constexpr float kLabelSize = 0.03f;
const VECTOR4 kLabelColour{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

void RendererSceneDebugDrawer::Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& colour)
{
    m_renderer->Draw3DLine(from, to, colour, 1);
}

// Shown only where the node's screen position lies in the window's horizontal range.
void RendererSceneDebugDrawer::DrawLabel(const VECTOR3& worldPosition, const char* text)
{
    const Window* window = m_renderer->GetWindow();
    if (window == nullptr || window->Width() == 0 || window->Height() == 0) return;
    VECTOR4 screen;
    m_renderer->GetScreenCoordinates(worldPosition, screen);
    const auto width = static_cast<float>(window->Width());
    if (!(screen.x >= 0.0f && screen.x < width)) return;
    TextSpec spec;
    spec.colour = kLabelColour;
    spec.size = kLabelSize;
    spec.x = screen.x / width;
    spec.y = screen.y / static_cast<float>(window->Height());
    TextRenderer::Text(text, &spec);
}
