#pragma once

#include "world/SceneDebugDraw.h"

class Renderer;

// Draws the scene graph's debug outlines with the renderer's 3D lines, the world transform
// reset to the identity for each line, and its labels with the text renderer.
class RendererSceneDebugDrawer : public SceneDebugDrawer {
public:
    // renderer: not owned; must outlive this drawer.
    explicit RendererSceneDebugDrawer(Renderer* renderer) : m_renderer(renderer) {}

    void Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& colour) override;
    void DrawLabel(const VECTOR3& worldPosition, const char* text) override;

private:
    Renderer* m_renderer;
};

// Installs a drawer for one scope (a world's draw pass) and puts the previous one back.
class ScopedSceneDebugDrawer {
public:
    // drawer: not owned; must outlive this scope.
    explicit ScopedSceneDebugDrawer(SceneDebugDrawer* drawer) : m_previous(GetSceneDebugDrawer())
    {
        SetSceneDebugDrawer(drawer);
    }
    ~ScopedSceneDebugDrawer() { SetSceneDebugDrawer(m_previous); }
    ScopedSceneDebugDrawer(const ScopedSceneDebugDrawer&) = delete;
    ScopedSceneDebugDrawer& operator=(const ScopedSceneDebugDrawer&) = delete;

private:
    SceneDebugDrawer* m_previous;
};
