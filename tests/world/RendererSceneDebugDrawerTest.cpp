/*
 * Checks the renderer-backed scene debug drawer. Outlining the volume of a root built with one
 * octree level sends twelve line-list primitives to a counting backend and leaves the world
 * transform with no translation. Inside a nested scope, a scoped install swaps in another drawer
 * and puts back the one that was current when the scope ends.
 */
#include "NullRenderBackend.h"

#include "render/Renderer.h"
#include "world/RendererSceneDebugDrawer.h"
#include "world/SceneNode.h"

#include <gtest/gtest.h>

namespace {

class LineCountingBackend : public NullRenderBackend {
public:
    int drawDynamicPrimitives(const PrimitiveInfo* info, int /*pass*/) override
    {
        // Only line lists are counted, so the 12 expected below are line segments and not other
        // primitive kinds.
        if (info->primitiveType == PRIMITIVE_LINELIST) ++lines;
        return 1;
    }
    int lines = 0;
};

TEST(RendererSceneDebugDrawer, DrawsOutlinesAsWorldSpaceLines)
{
    auto* backend = new LineCountingBackend();
    Renderer renderer(nullptr, backend);
    MATRIX44 moved = MATRIX44_IDENTITY;
    // A translation of 5 on x, so the last check can tell that drawing left no offset behind in
    // the world transform.
    moved.m[3][0] = 5.0f;
    renderer.SetTransform(TRANSFORM_WORLD, moved);

    SceneNode root;
    root.MakeWorldRoot();
    ASSERT_EQ(ERROR_NONE, root.BuildOctree({0, 0, 0}, {1, 1, 1}, 0, 0, 0));
    RendererSceneDebugDrawer drawer(&renderer);
    DrawVolumeOutline(drawer, root.GetBoundingVolume(), DEBUG_COLOUR_CELL);
    EXPECT_EQ(12, backend->lines);
    EXPECT_FLOAT_EQ(0.0f, renderer.Transform(TRANSFORM_WORLD).m[3][0]) << "lines are drawn in world space";
}

TEST(RendererSceneDebugDrawer, ScopedInstallPutsThePreviousDrawerBack)
{
    Renderer renderer(nullptr, new NullRenderBackend());
    RendererSceneDebugDrawer outer(&renderer);
    RendererSceneDebugDrawer inner(&renderer);
    SetSceneDebugDrawer(&outer);
    {
        ScopedSceneDebugDrawer installed(&inner);
        EXPECT_EQ(&inner, GetSceneDebugDrawer());
    }
    EXPECT_EQ(&outer, GetSceneDebugDrawer());
    // The global drawer is cleared because outer and inner are locals destroyed when the test
    // returns.
    SetSceneDebugDrawer(nullptr);
}

} // namespace
