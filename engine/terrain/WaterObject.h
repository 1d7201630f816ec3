#pragma once

#include "terrain/GridSurfaceObject.h"

// The world object "WaterObject": a flat grid of square cells in the x-z plane at its node's
// height, from the node's position toward +x (`width`) and +z (`height`), under one material
// whose layers carry whatever moves on the surface. The grid uses the terrain's vertex
// format, strip and draw path.
//
// Rules (besides those of GridSurfaceObject):
// - Activate resets every property; Generate builds the mesh.
// - The longer side gets `tesselation` cells; the shorter one as many whole cells of the
//   same length as fit. A refused build leaves the mesh that was there before.
// - Texture layer 0 repeats uv_tesselation0 times and layer 1 uv_tesselation1 times along
//   the longer side, with one step on both axes.
// - No line test hits the water.
// - Script properties: width, height (float), tesselation, uv_tesselation0,
//   uv_tesselation1 (integer).
class WaterObject : public GridSurfaceObject {
public:
    WaterObject();

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    // Classification CLASSIFICATION_TERRAIN, as the terrain.
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // Builds the grid from the current properties. ERROR_INVALID_ARGUMENT, reported, for a
    // tesselation below 1, an extent that is not positive and finite, a shorter side without
    // one whole cell or a grid of more than 65536 vertices; vertex array creation errors.
    ERROR_CODE Generate();

    int CellsX() const { return m_cellsX; }
    int CellsZ() const { return m_cellsZ; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    int Tesselation() const { return m_tesselation; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void resetProperties();
    void addProperties();
    ERROR_CODE shapeGrid(int* cellsX, int* cellsZ) const;
    void placeVertices(float cellLength);
    void setBoundingBox();

    float m_width = 100.0f;
    float m_height = 100.0f;
    int m_tesselation = 10;
    int m_cellsX = 10;
    int m_cellsZ = 10;
    int m_uvTesselation0 = 1;
    int m_uvTesselation1 = 1;
};
