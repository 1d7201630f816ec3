#pragma once

#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "world/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;

// What the terrain and the water share: a grid mesh in the x-z plane from the node's
// position, drawn as one triangle strip of the terrain's vertex format (VERTEX3D2) under a
// material of its own, last among the opaque geometry of the terrain bucket.
//
// Rules:
// - Activate gives the surface a new material from the material pool (never released by
//   the surface), drops the mesh and empties the node's box; the derived object then resets
//   its properties. Each build replaces the mesh in the same primitive info; until the first
//   the surface draws nothing.
// - The surface never rotates or scales (SetTransform does nothing).
// - The script block Material() { ... } runs on the material.
class GridSurfaceObject : public Object {
public:
    ~GridSurfaceObject() override;

    // Forgets the material and releases the mesh; then Object::Cleanup.
    void Cleanup() override;
    CLASSIFICATION Classification() const override { return CLASSIFICATION_TERRAIN; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    void SetTransform(const MATRIX44& transform) override;

    Material* GetMaterial() const { return m_material; }
    // Null before the first successful build.
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_primitive.get(); }

protected:
    // profileName names the surface's drawing in the profiler.
    explicit GridSurfaceObject(const char* profileName) : m_profileName(profileName) {}

    // Runs a Material() block on the material; false for any other command.
    bool executeMaterialBlock(CommandTree* command);
    // Submits the mesh to the terrain bucket with the node's world transform.
    void drawThisObject(Renderer* renderer) override;

    // Makes the vertex array and the primitive info when missing and empties the strip.
    ERROR_CODE ensurePrimitiveInfo();
    // Points the primitive info at the strip now in the arrays and makes it static.
    void publishStrip();
    // Whether a built mesh is there to draw.
    bool hasMesh() const { return m_primitive != nullptr && m_primitive->primitiveCount != 0; }

    // The mesh arrays come before the primitive info that points at them, so that the info
    // leaves the resource manager's list before they go.
    std::unique_ptr<VertexArray> m_vertices;
    std::vector<std::uint16_t> m_indices;

private:
    void releaseMesh();

    Material* m_material = nullptr;  // owned by the material pool
    OwnedPrimitiveInfo m_primitive;
    const char* m_profileName;
};
