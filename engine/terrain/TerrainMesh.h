#pragma once

#include "terrain/TerrainGrid.h"

#include <cstdint>
#include <vector>

class Texture;
class VertexArray;

// The terrain's mesh over a grid: (cellsX + 1) x (cellsZ + 1) vertices row by row (vertex
// j x (cellsX + 1) + i at (i x cellLength, height, j x cellLength)) and one triangle strip
// that joins the rows with two repeated indices, so the two triangles of every cell face up
// and four degenerate ones turn each row.
//
// Texture layer 0 repeats uvTesselation0 times along the longer side; layer 1 stretches
// uvTesselation1 times over the whole grid on both axes, so a picture of the heightmap's own
// size (its lightmap) meets the terrain on every map.

struct TerrainMeshSettings {
    int tesselation = 10;
    float maxHeight = 100.0f;
    float sampleRadius = 1.0f;
    int uvTesselation0 = 1;
    int uvTesselation1 = 1;
};

enum HEIGHT_SAMPLING : int {
    HEIGHTS_FAST = 0,   // ComputeVertexHeights
    HEIGHTS_PLAIN = 1,  // ComputeVertexHeightsPlain, the reference
};

// Fills vertices (already of a format with positions; normals and the second coordinate set
// when it has them) and indices for grid, which must come from MakeTerrainGrid; returns the
// highest vertex height.
float BuildTerrainMesh(const Texture& heightmap, const TerrainGrid& grid, const TerrainMeshSettings& settings,
                       VertexArray& vertices, std::vector<std::uint16_t>& indices, HEIGHT_SAMPLING sampling);

// The strip's indices for a grid of cellsX x cellsZ cells (both at least 1).
void BuildStripIndices(int cellsX, int cellsZ, std::vector<std::uint16_t>& indices);
// Every vertex normal becomes the normalised sum of the face normals of the triangles that
// share it; a zero sum stays zero.
void ComputeGridNormals(VertexArray& vertices, int cellsX, int cellsZ);
