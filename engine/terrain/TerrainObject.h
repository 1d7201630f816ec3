#pragma once

#include <vek/ErrorCode.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "terrain/GridSurfaceObject.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainMesh.h"

#include <cstdint>

class Environment;
class Texture;

// The world object "TerrainObject": a regular grid of triangles built from a heightmap
// picture, lying in the x-z plane from its node's position toward +x and +z with heights
// along +y. Heightmap columns run along +x; memory row 0 lies at the far (+z) edge.
//
// Rules (besides those of GridSurfaceObject):
// - Activate resets every setting; GenerateFromHeightmap builds the mesh. Until the first
//   build the terrain draws nothing and its line test hits nothing.
// - A failed build leaves the mesh that was there before.
// - Script properties: max_height, size, sample_radius (float), tesselation,
//   uv_tesselation0, uv_tesselation1 (integer).
class TerrainObject : public GridSurfaceObject {
public:
    TerrainObject();

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    // Classification CLASSIFICATION_TERRAIN: projectiles that hit the terrain raise
    // "TERRAIN_IMPACT".
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    // 1 with the world hit point in *hit when the segment meets the top of a triangle: the
    // hit nearest the start.
    int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit) override;

    // Builds the mesh from a picture file (relative to the content directory). Errors are
    // reported where they occur: file and picture errors (3), a tesselation below 1 or a grid
    // of more than TERRAIN_MAX_VERTICES vertices (5), vertex array creation.
    ERROR_CODE GenerateFromHeightmap(const char* fileName);
    // The same from a picture in memory (byte 0 of each pixel is its height).
    ERROR_CODE BuildFromHeightmap(const Texture& heightmap);
    // Scatters objects over the terrain by a density picture: one placement script run per
    // chosen cell of a count x count grid, with the position (height 0) in host variable 0.
    ERROR_CODE AddObjects(const char* scriptFile, const char* pictureFile, int count);

    const TerrainGrid& Grid() const { return m_grid; }
    int Tesselation() const { return m_settings.tesselation; }
    // The five settings of the build besides `size` (what the script properties hold).
    const TerrainMeshSettings& MeshSettings() const { return m_settings; }
    void SetMeshSettings(const TerrainMeshSettings& settings) { m_settings = settings; }

    // The type bit of "TerrainObject" once a world allows it (0 before): a type mask that
    // restricts line tests and queries to terrain.
    static unsigned long GetBitCode();
    // Computes the lightmap of heightmap under environment's lights, blurred blurLevel
    // times, and writes it to output.
    static ERROR_CODE CreateLightmap(const char* heightmap, const char* output, int blurLevel,
                                     Environment* environment);

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void resetSettings();
    void addProperties();
    void doubleTesselationForHardware(std::uint32_t width, std::uint32_t height);
    void setBoundingBox(float highest);
    int testCell(int column, int row, const VECTOR3& a, const VECTOR3& b, VECTOR3* hit);

    TerrainMeshSettings m_settings;
    float m_size = 100.0f;
    TerrainGrid m_grid;
};
