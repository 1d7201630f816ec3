#pragma once

#include <vek/ErrorCode.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "world/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;

// The world object "WaterObject": a flat grid of square cells in the x-z plane at its node's
// height, from the node's position toward +x (`width`) and +z (`height`), under one material
// whose layers carry whatever moves on the surface. The grid uses the terrain's vertex
// format, strip and draw path.
//
// Rules:
// - Activate gives the water a new material from the material pool (never released by the
//   water) and resets every property; Generate builds the mesh, and each later build
//   replaces it in the same primitive info. Until the first build the water draws nothing.
// - The longer side gets `tesselation` cells; the shorter one as many whole cells of the
//   same length as fit. A refused build leaves the mesh that was there before.
// - Texture layer 0 repeats uv_tesselation0 times and layer 1 uv_tesselation1 times along
//   the longer side, with one step on both axes.
// - Water never rotates or scales (SetTransform does nothing) and no line test hits it.
// - Script properties: width, height (float), tesselation, uv_tesselation0,
//   uv_tesselation1 (integer).
class WaterObject : public Object {
public:
    WaterObject();
    ~WaterObject() override;

    // Forgets the material and releases the mesh; then Object::Cleanup.
    void Cleanup() override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    // CLASSIFICATION_TERRAIN, as the terrain.
    CLASSIFICATION Classification() const override { return CLASSIFICATION_TERRAIN; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    void SetTransform(const MATRIX44& transform) override;

    // Builds the grid from the current properties. ERROR_INVALID_ARGUMENT, reported, for a
    // tesselation below 1, an extent that is not positive and finite, a shorter side without
    // one whole cell or a grid of more than 65536 vertices; vertex array creation errors.
    ERROR_CODE Generate();

    Material* GetMaterial() const { return m_material; }
    // Null before the first successful build.
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_primitive.get(); }
    int CellsX() const { return m_cellsX; }
    int CellsZ() const { return m_cellsZ; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    int Tesselation() const { return m_tesselation; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    // Submits the mesh to the terrain bucket with the node's world transform.
    void drawThisObject(Renderer* renderer) override;

private:
    void resetProperties();
    void addProperties();
    ERROR_CODE shapeGrid(int* cellsX, int* cellsZ) const;
    ERROR_CODE ensurePrimitiveInfo();
    void placeVertices(float cellLength);
    void setBoundingBox();
    void releaseMesh();

    Material* m_material = nullptr;  // owned by the material pool
    // The mesh arrays come before the primitive info that points at them, so that the info
    // leaves the resource manager's list before they go.
    std::unique_ptr<VertexArray> m_vertices;
    std::vector<std::uint16_t> m_indices;
    OwnedPrimitiveInfo m_primitive;
    float m_width = 100.0f;
    float m_height = 100.0f;
    int m_tesselation = 10;
    int m_cellsX = 10;
    int m_cellsZ = 10;
    int m_uvTesselation0 = 1;
    int m_uvTesselation1 = 1;
};
