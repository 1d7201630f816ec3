/*
 * Builds the terrain's vertex buffer and triangle strip from a grid. Heights come from the
 * TerrainHeights functions, positions and two texture coordinate sets from PlaceVertices, and
 * indices from BuildStripIndices. Normals, when the vertex format has them, come from
 * ComputeGridNormals, which reads the positions and so must run after PlaceVertices.
 */
#include "terrain/TerrainMesh.h"

#include <vek/Vector3.h>
#include "render/VertexArray.h"
#include "terrain/TerrainHeights.h"

#include <cassert>

namespace {

VECTOR3 NormalizedOrZero(VECTOR3 vector)
{
    const float length = vector.Length();
    // A degenerate triangle or a zero sum stays the zero vector instead of becoming NaN.
    if (length > 0.0f) vector *= 1.0f / length;
    return vector;
}

VECTOR3 PositionOf(VertexArray& vertices, std::uint32_t index)
{
    const float* position = vertices.GetPosition(index);
    return {position[0], position[1], position[2]};
}

void AddToNormal(VertexArray& vertices, std::uint32_t index, const VECTOR3& normal)
{
    float* target = vertices.GetNormal(index);
    target[0] += normal.x;
    target[1] += normal.y;
    target[2] += normal.z;
}

// Adds the face normals of the cell's two triangles (a b c) and (b d c), with a = (i, r),
// b = (i, r + 1), c = (i + 1, r), d = (i + 1, r + 1).
void AddCellNormals(VertexArray& vertices, std::uint32_t a, std::uint32_t rowLength)
{
    const std::uint32_t b = a + rowLength;
    const std::uint32_t c = a + 1;
    const std::uint32_t d = b + 1;
    const VECTOR3 pa = PositionOf(vertices, a);
    const VECTOR3 pb = PositionOf(vertices, b);
    const VECTOR3 pc = PositionOf(vertices, c);
    const VECTOR3 pd = PositionOf(vertices, d);
    // With cell length L and height differences hb and hc, pb - pa = (0, hb, L) and pc - pa = (L,
    // hc, 0). Their cross product has y = L x L > 0, so the first face points up for any heights,
    // and the second does likewise. As unit vectors, every triangle weighs the same in a vertex
    // normal, whatever its area.
    const VECTOR3 first = NormalizedOrZero(Cross(pb - pa, pc - pa));
    const VECTOR3 second = NormalizedOrZero(Cross(pd - pb, pc - pb));
    for (std::uint32_t corner : {a, b, c}) AddToNormal(vertices, corner, first);
    for (std::uint32_t corner : {b, c, d}) AddToNormal(vertices, corner, second);
}

void PlaceVertices(const TerrainGrid& grid, const TerrainMeshSettings& settings, const std::vector<float>& heights,
                   VertexArray& vertices)
{
    const float cell = grid.cellLength;
    // Layer 0 reaches uvTesselation0 after settings.tesselation cells, the longer side's count, so
    // settings must hold the tesselation the grid was made with.
    const float step0 = static_cast<float>(settings.uvTesselation0) / static_cast<float>(settings.tesselation);
    const float step1x = static_cast<float>(settings.uvTesselation1) / static_cast<float>(grid.cellsX);
    const float step1z = static_cast<float>(settings.uvTesselation1) / static_cast<float>(grid.cellsZ);
    std::uint32_t k = 0;
    for (int j = 0; j <= grid.cellsZ; ++j) {
        const auto z = static_cast<float>(j);
        for (int i = 0; i <= grid.cellsX; ++i, ++k) {
            const auto x = static_cast<float>(i);
            // k runs in the same row-major order as heights, so heights[k] is this vertex's
            // height.
            vertices.SetPosition(k, {x * cell, heights[k], z * cell});
            vertices.SetTexCoord(k, 0, x * step0, z * step0);
            vertices.SetTexCoord(k, 1, x * step1x, z * step1z);
        }
    }
}

} // namespace

void BuildStripIndices(int cellsX, int cellsZ, std::vector<std::uint16_t>& indices)
{
    // At most 65536 vertices, so the largest index, 65535, fits in 16 bits.
    assert(cellsX >= 1 && cellsZ >= 1 && std::int64_t{cellsX + 1} * (cellsZ + 1) <= TERRAIN_MAX_VERTICES);
    const auto rowLength = static_cast<std::uint32_t>(cellsX + 1);
    indices.clear();
    indices.reserve(static_cast<std::size_t>((cellsX + 2) * cellsZ * 2 - 2));
    for (int row = 0; row < cellsZ; ++row) {
        const std::uint32_t first = static_cast<std::uint32_t>(row) * rowLength;
        for (std::uint32_t v = first; v < first + rowLength; ++v) {
            indices.push_back(static_cast<std::uint16_t>(v));
            indices.push_back(static_cast<std::uint16_t>(v + rowLength));
        }
        // With cellsX = cellsZ = 2 the indices are 0 3 1 4 2 5, then 5 3, then 3 6 4 7 5 8, which
        // makes 14, as IndexCount gives. The two repeats keep each row starting at an even
        // position, so every row has the same winding.
        if (row == cellsZ - 1) break;
        // Repeat the row's last upper vertex and the next row's first to turn the strip.
        const std::uint32_t last = first + rowLength - 1;
        indices.push_back(static_cast<std::uint16_t>(last + rowLength));
        indices.push_back(static_cast<std::uint16_t>(last + 1));
    }
}

void ComputeGridNormals(VertexArray& vertices, int cellsX, int cellsZ)
{
    const auto rowLength = static_cast<std::uint32_t>(cellsX + 1);
    for (int row = 0; row < cellsZ; ++row) {
        for (int column = 0; column < cellsX; ++column)
            AddCellNormals(vertices, static_cast<std::uint32_t>(row) * rowLength + static_cast<std::uint32_t>(column),
                           rowLength);
    }
    // The face normals were added to whatever the normals held, so they must start at zero for
    // this to be the face-normal sum.
    for (std::uint32_t k = 0; k < vertices.Count(); ++k) {
        const float* normal = vertices.GetNormal(k);
        vertices.SetNormal(k, NormalizedOrZero({normal[0], normal[1], normal[2]}));
    }
}

float BuildTerrainMesh(const Texture& heightmap, const TerrainGrid& grid, const TerrainMeshSettings& settings,
                       VertexArray& vertices, std::vector<std::uint16_t>& indices, HEIGHT_SAMPLING sampling)
{
    std::vector<float> heights;
    if (sampling == HEIGHTS_PLAIN)
        ComputeVertexHeightsPlain(heightmap, grid, settings.sampleRadius, settings.maxHeight, heights);
    else
        ComputeVertexHeights(heightmap, grid, settings.sampleRadius, settings.maxHeight, heights);
    float highest = -1e38f;
    for (float height : heights) highest = highest < height ? height : highest;

    vertices.Allocate(grid.VertexCount());
    PlaceVertices(grid, settings, heights, vertices);
    BuildStripIndices(grid.cellsX, grid.cellsZ, indices);
    // A format without normals returns null here, and normals are skipped.
    if (vertices.GetNormal(0) != nullptr) ComputeGridNormals(vertices, grid.cellsX, grid.cellsZ);
    return highest;
}
