#pragma once

#include <vek/Vector3.h>
#include <vek/Vector4.h>

class BoundingVolume;

// Where the scene graph's debug drawing (engine property draw_scenegraph) goes. The renderer
// installs one once it draws 3D lines (with its world transform set to the identity); until
// then nothing is drawn.
class SceneDebugDrawer {
public:
    virtual ~SceneDebugDrawer() = default;
    virtual void Draw3DLine(const VECTOR3& from, const VECTOR3& to, const VECTOR4& colour) = 0;
    // text at the screen position of worldPosition, when that lies in the screen's width.
    virtual void DrawLabel(const VECTOR3& worldPosition, const char* text) = 0;
};

// drawer: not owned; null (the default) turns debug drawing off.
void SetSceneDebugDrawer(SceneDebugDrawer* drawer);
SceneDebugDrawer* GetSceneDebugDrawer();

constexpr VECTOR4 DEBUG_COLOUR_OBJECT{1.0f, 0.0f, 0.0f, 1.0f};
constexpr VECTOR4 DEBUG_COLOUR_GROUP{0.0f, 0.0f, 1.0f, 1.0f};
constexpr VECTOR4 DEBUG_COLOUR_CELL{0.0f, 1.0f, 0.0f, 1.0f};
constexpr VECTOR4 DEBUG_COLOUR_OTHER{1.0f, 1.0f, 1.0f, 1.0f};

// Draws a sphere volume as three 16-segment circles (one per coordinate plane) and a box
// volume as the 12 edges of its world box; other kinds draw nothing.
void DrawVolumeOutline(SceneDebugDrawer& drawer, BoundingVolume& volume, const VECTOR4& colour);
