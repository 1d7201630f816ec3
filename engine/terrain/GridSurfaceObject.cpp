/*
 * Gives terrain and water objects their shared mesh handling and drawing. A derived object calls
 * ensurePrimitiveInfo before a build, fills m_vertices and m_indices, and then calls publishStrip
 * to expose them as one static triangle strip. drawThisObject submits that strip only while it
 * holds triangles. releaseMesh takes the mesh apart in the order the primitive's references need,
 * and runs on activation, cleanup and destruction.
 */
#include "terrain/GridSurfaceObject.h"

#include "core/Profiler.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/Box.h"
#include "world/SceneNode.h"

namespace {

// The surface comes last among the opaque geometry of its bucket.
constexpr float kSurfaceSortKey = 1e38f;

} // namespace

GridSurfaceObject::~GridSurfaceObject() { releaseMesh(); }

void GridSurfaceObject::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    // Each activation makes the surface visible and collidable, takes a fresh material and drops
    // any existing mesh.
    SetFlag(VISIBLE, 1);
    SetFlag(COLLIDABLE, 1);
    m_material = Material::CreateMaterial();
    releaseMesh();
    if (SceneNode* node = GetSceneNode()) {
        node->SetVisBoundingType(BOUNDING_BOX);
        // The node's box shrinks to a single point at its origin.
        node->SetLocalBOX(MakeBox({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
    }
}

void GridSurfaceObject::Cleanup()
{
    // The material is only forgotten, not released, since the material pool owns it.
    m_material = nullptr;
    releaseMesh();
    Object::Cleanup();
}

void GridSurfaceObject::releaseMesh()
{
    m_primitive.reset();  // leaves the resource manager's list before its arrays go
    m_vertices.reset();
    m_indices = {};
}

void GridSurfaceObject::SetTransform(const MATRIX44& /*transform*/) {}

ERROR_CODE GridSurfaceObject::ensurePrimitiveInfo()
{
    if (m_vertices == nullptr) {
        // The vertex array is created once and reused across builds; if creating it fails, the
        // function returns before the primitive info is made.
        const ERROR_CODE created = CreateVertexArray(m_vertices, "VERTEX3D2", VertexFlags::POSITION);
        if (created != ERROR_NONE) return created;
    }
    if (m_primitive == nullptr) m_primitive = CreateOwnedPrimitiveInfo();
    // A primitiveCount of 0 makes hasMesh false, so a build that stops after this point draws
    // nothing rather than an old strip.
    m_primitive->primitiveCount = 0;
    return ERROR_NONE;
}

void GridSurfaceObject::publishStrip()
{
    PrimitiveInfo& info = *m_primitive;
    info.vertexArray = m_vertices.get();
    info.indices = m_indices.data();
    info.indexCount = static_cast<std::uint32_t>(m_indices.size());
    info.firstIndex = 0;
    // A strip of n indices forms n - 2 triangles (6 indices give 4), so a strip needs at least
    // three indices to draw anything.
    info.primitiveCount = info.indexCount - 2;
    info.primitiveType = PRIMITIVE_TRIANGLESTRIP;
    SetStatic(&info);
}

void GridSurfaceObject::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, m_profileName);
    // The profile scope opens before the null check, so a call without a renderer is still timed.
    if (renderer == nullptr) return;
    renderer->ClearObjectLights();
    if (SceneNode* node = GetSceneNode()) renderer->SetTransform(TRANSFORM_WORLD, node->GetWorldTransform());
    if (hasMesh()) renderer->Submit(RENDERBUCKET_TERRAIN, m_primitive.get(), m_material, kSurfaceSortKey);
}

bool GridSurfaceObject::executeMaterialBlock(CommandTree* command)
{
    // Only a Material block with no values matches. It counts as handled even when there is no
    // material to run it on.
    if (command->ValueCount() != 0 || !Is(command, "Material")) return false;
    if (m_material != nullptr) m_material->ExecuteCommandTrees(command->Children());
    return true;
}
