#include "world/RendererSceneDebugDrawer.h"

#include "render/Renderer.h"

void RendererSceneDebugDrawer::Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& colour)
{
    m_renderer->Draw3DLine(from, to, colour, 1);
}

void RendererSceneDebugDrawer::DrawLabel(const VECTOR3& /*worldPosition*/, const char* /*text*/)
{
    // The cell-count labels need the text renderer, which the engine does not have yet.
}
