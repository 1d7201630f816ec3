#pragma once

#include <vek/ErrorCode.h>

#include <cstdint>

// The shape of a terrain's vertex grid over a heightmap of width x height pixels: the longer
// side of the picture gets `tesselation` cells over `size` world units, the other side as
// many whole cells of the same length as fit its share of the picture (at least one).
struct TerrainGrid {
    int cellsX = 0;          // cells along x (heightmap columns)
    int cellsZ = 0;          // cells along z (heightmap rows)
    float sizeX = 0.0f;      // world extent in x
    float sizeZ = 0.0f;      // world extent in z
    float cellLength = 0.0f; // size / tesselation, the same in x and z

    std::uint32_t VertexCount() const { return static_cast<std::uint32_t>((cellsX + 1) * (cellsZ + 1)); }
    // Two indices per vertex of every row of cells and two repeated ones between rows.
    std::uint32_t IndexCount() const { return static_cast<std::uint32_t>((cellsX + 2) * cellsZ * 2 - 2); }
};

// The mesh is drawn with 16-bit indices, so a grid may hold at most this many vertices.
constexpr std::int64_t TERRAIN_MAX_VERTICES = 65536;

// The grid that `tesselation` cells along the longer side of a width x height picture give,
// or 0 cells when the picture is empty or the tesselation below 1. Nothing is reported.
TerrainGrid ShapeTerrainGrid(std::uint32_t width, std::uint32_t height, int tesselation, float size);
// True when the grid of that tesselation exists and its vertices fit 16-bit indices.
bool TerrainGridFits(std::uint32_t width, std::uint32_t height, int tesselation);
// The grid for a build; ERROR_INVALID_ARGUMENT, reported, for a tesselation below 1 or a
// grid of more than TERRAIN_MAX_VERTICES vertices.
ERROR_CODE MakeTerrainGrid(std::uint32_t width, std::uint32_t height, int tesselation, float size, TerrainGrid* grid);
