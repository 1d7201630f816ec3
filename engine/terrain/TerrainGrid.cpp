/*
 * Turns a heightmap's pixel size and a tesselation into a grid of square cells: the longer side
 * gets tesselation cells and the shorter side a proportional whole number, at least one.
 * CountCells does the counting for all three public functions, so their verdicts agree.
 * ShapeTerrainGrid returns an empty grid when the map is empty or the vertices exceed
 * TERRAIN_MAX_VERTICES, TerrainGridFits gives the same verdict as a bool, and MakeTerrainGrid
 * reports which check failed before shaping.
 */
#include "terrain/TerrainGrid.h"

#include "core/Error.h"

#include <algorithm>

namespace {

struct CellCounts {
    std::int64_t x = 0;
    std::int64_t z = 0;
};

// Whole cells along each side; the shorter side keeps at least one.
CellCounts CountCells(std::uint32_t width, std::uint32_t height, int tesselation)
{
    // A zero side or a tesselation below 1 yields {0, 0}; callers detect this through cells.x ==
    // 0.
    if (width == 0 || height == 0 || tesselation < 1) return {};
    const std::uint64_t cells = static_cast<std::uint64_t>(tesselation);
    const std::uint64_t longer = std::max(width, height);
    const std::uint64_t shorter = std::min(width, height);
    // At most 2^31 x 2^32: no overflow in 64 bits.
    const auto across = static_cast<std::int64_t>(std::max<std::uint64_t>(1, cells * shorter / longer));
    const auto along = static_cast<std::int64_t>(cells);
    // Example: width 300, height 100 and tesselation 64 give across = 64 * 100 / 300 = 21 after
    // truncation, so 64 cells in x and 21 in z.
    if (height > width) return {across, along};
    return {along, across};
}

// One more vertex than cells on each side, so 64 x 21 cells need 65 * 22 = 1430 vertices.
std::int64_t VerticesOf(const CellCounts& cells) { return (cells.x + 1) * (cells.z + 1); }

} // namespace

TerrainGrid ShapeTerrainGrid(std::uint32_t width, std::uint32_t height, int tesselation, float size)
{
    const CellCounts cells = CountCells(width, height, tesselation);
    if (cells.x == 0 || VerticesOf(cells) > TERRAIN_MAX_VERTICES) return {};
    TerrainGrid grid;
    grid.cellsX = static_cast<int>(cells.x);
    grid.cellsZ = static_cast<int>(cells.z);
    if (height > width) {
        grid.sizeZ = size;
        grid.sizeX = size * static_cast<float>(width) / static_cast<float>(height);
    } else {
        grid.sizeX = size;
        grid.sizeZ = size * static_cast<float>(height) / static_cast<float>(width);
    }
    // Cell length comes from the longer side, so cells are the same length along x and z.
    grid.cellLength = size / static_cast<float>(tesselation);
    return grid;
}

bool TerrainGridFits(std::uint32_t width, std::uint32_t height, int tesselation)
{
    const CellCounts cells = CountCells(width, height, tesselation);
    return cells.x > 0 && VerticesOf(cells) <= TERRAIN_MAX_VERTICES;
}

ERROR_CODE MakeTerrainGrid(std::uint32_t width, std::uint32_t height, int tesselation, float size, TerrainGrid* grid)
{
    // Tested first because CountCells returns zero cells both for this and for an empty map, and
    // each case needs its own message.
    if (tesselation < 1)
        return BaseError(ERROR_INVALID_ARGUMENT, "GenerateFromHeightmap: tesselation %d is below 1", tesselation);
    const CellCounts cells = CountCells(width, height, tesselation);
    if (cells.x == 0) return BaseError(ERROR_INVALID_ARGUMENT, "GenerateFromHeightmap: the heightmap is empty");
    if (VerticesOf(cells) > TERRAIN_MAX_VERTICES) {
        return BaseError(ERROR_INVALID_ARGUMENT,
                         "GenerateFromHeightmap: tesselation %d makes %lld x %lld vertices, more than the %lld "
                         "that 16-bit indices reach",
                         tesselation, static_cast<long long>(cells.x + 1), static_cast<long long>(cells.z + 1),
                         static_cast<long long>(TERRAIN_MAX_VERTICES));
    }
    *grid = ShapeTerrainGrid(width, height, tesselation, size);
    return ERROR_NONE;
}
