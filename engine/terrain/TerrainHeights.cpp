/*
 * Turns a heightmap into one height per grid vertex by averaging byte 0 of the pixels in a window
 * around the vertex's picture point. A window is up to 21 steps per axis, each a pixel index or
 * -1. AverageHeight adds the byte height of every in-picture column and row pair, columns outer,
 * and takes the nearest pixel when none counts. ComputeVertexHeights builds the column windows
 * once, a row window per grid row and a 256-entry byte-to-height table, then adds the same terms
 * in the same order, so its floats equal the plain per-vertex ones.
 */
#include "terrain/TerrainHeights.h"

#include "assets/Texture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// The picture index of a step, or -1 when trunc(position) lies outside 0 .. limit - 1.
int StepIndex(float position, std::uint32_t limit)
{
    // The negated test also rejects NaN. A position between -1 and 0 truncates towards zero onto
    // pixel 0; with limit 64, 63.9 gives 63 and 64.0 gives -1.
    if (!(position > -1.0f && position < static_cast<float>(limit))) return -1;
    return static_cast<int>(position);
}

// The steps of the window around centre along one axis, in order; returns their number.
int WindowSteps(float centre, float radius, std::uint32_t limit, std::array<int, HEIGHT_WINDOW_MAX_STEPS>& steps)
{
    // The position is a running float sum, so rounding can carry the last one past centre + radius
    // and drop it. Centre 10 and radius 1 give 9.0, 9.1 and so on: about ten steps on pixel 9,
    // about ten on 10 and perhaps one on 11. Every step counts in the average, so a pixel hit by
    // more steps weighs more. A radius of 0 gives 21 steps on one pixel.
    const float step = radius * 0.1f;
    const float last = centre + radius;
    int count = 0;
    for (float position = centre - radius; count < HEIGHT_WINDOW_MAX_STEPS && position <= last; position += step)
        steps[static_cast<std::size_t>(count++)] = StepIndex(position, limit);
    return count;
}

// The pixel nearest to position along an axis of limit pixels.
std::uint32_t NearestIndex(float position, std::uint32_t limit)
{
    // Flooring before the clamp sends -0.5 to pixel 0 and any position at or past the far edge to
    // limit - 1.
    const float clamped = std::clamp(std::floor(position), 0.0f, static_cast<float>(limit - 1));
    return static_cast<std::uint32_t>(clamped);
}

std::uint8_t HeightByte(const Texture& heightmap, std::uint32_t column, std::uint32_t row)
{
    return heightmap.pixels[(std::size_t{row} * heightmap.width + column) * kBytesPerPixel];
}

float ByteHeight(std::uint8_t value, float maxHeight)
{
    // ComputeVertexHeights fills its lookup table through this same function, so both paths get
    // bit-identical heights; 255 gives very nearly maxHeight.
    return static_cast<float>(value) * maxHeight * HEIGHT_BYTE_SCALE;
}

float NearestPixelHeight(const Texture& heightmap, float px, float pz, float maxHeight)
{
    const std::uint8_t value =
        HeightByte(heightmap, NearestIndex(px, heightmap.width), NearestIndex(pz, heightmap.height));
    return ByteHeight(value, maxHeight);
}

float PointX(const TerrainGrid& grid, const Texture& heightmap, int i)
{
    // i = cellsX maps to width itself, one past the last column, so that vertex's window counts
    // only the steps left of centre: width 64, cellsX 10 and radius 1 keep 63.0 to about 63.9.
    return static_cast<float>(i) * static_cast<float>(heightmap.width) / static_cast<float>(grid.cellsX);
}

float PointZ(const TerrainGrid& grid, const Texture& heightmap, int j)
{
    return static_cast<float>(grid.cellsZ - j) * static_cast<float>(heightmap.height) / static_cast<float>(grid.cellsZ);
}

// The window steps of one axis that land inside the picture, as they come.
struct AxisWindow {
    // These are byte offsets, not indices: column index x 4 or row index x row stride, so pixels +
    // column offset + row offset is that pixel's height byte.
    std::array<std::size_t, HEIGHT_WINDOW_MAX_STEPS> inside{};  // pixel offsets
    int count = 0;
};

// Steps outside the picture are dropped while their order and duplicates stay, which lets the fast
// sums follow AverageHeight's skip-and-add loop term for term.
AxisWindow InsideSteps(float centre, float radius, std::uint32_t limit, std::size_t stride)
{
    std::array<int, HEIGHT_WINDOW_MAX_STEPS> steps{};
    const int count = WindowSteps(centre, radius, limit, steps);
    AxisWindow window;
    for (int k = 0; k < count; ++k) {
        const int index = steps[static_cast<std::size_t>(k)];
        if (index < 0) continue;
        window.inside[static_cast<std::size_t>(window.count++)] = static_cast<std::size_t>(index) * stride;
    }
    return window;
}

} // namespace

float AverageHeight(const Texture& heightmap, float px, float pz, float radius, float maxHeight)
{
    std::array<int, HEIGHT_WINDOW_MAX_STEPS> columns{};
    std::array<int, HEIGHT_WINDOW_MAX_STEPS> rows{};
    const int columnSteps = WindowSteps(px, radius, heightmap.width, columns);
    float sum = 0.0f;
    int count = 0;
    for (int u = 0; u < columnSteps; ++u) {
        // The rows are walked afresh for every column, as the window is defined.
        const int rowSteps = WindowSteps(pz, radius, heightmap.height, rows);
        for (int v = 0; v < rowSteps; ++v) {
            const int column = columns[static_cast<std::size_t>(u)];
            const int row = rows[static_cast<std::size_t>(v)];
            // A step off the picture on either axis adds nothing, so count ends as the product of
            // the two axes' in-picture step counts.
            if (column < 0 || row < 0) continue;
            const std::uint8_t value =
                HeightByte(heightmap, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
            sum += ByteHeight(value, maxHeight);
            ++count;
        }
    }
    if (count == 0) return NearestPixelHeight(heightmap, px, pz, maxHeight);
    return sum / static_cast<float>(count);
}

void ComputeVertexHeightsPlain(const Texture& heightmap, const TerrainGrid& grid, float radius, float maxHeight,
                               std::vector<float>& heights)
{
    heights.resize(grid.VertexCount());
    std::size_t k = 0;
    for (int j = 0; j <= grid.cellsZ; ++j) {
        const float pz = PointZ(grid, heightmap, j);
        for (int i = 0; i <= grid.cellsX; ++i)
            heights[k++] = AverageHeight(heightmap, PointX(grid, heightmap, i), pz, radius, maxHeight);
    }
}

namespace {

// Sums for kLanes vertices of a row at once: each keeps its own running sum, added to in
// AverageHeight's order, so the sums are the plain ones while the additions of different
// vertices overlap.
constexpr int kLanes = 4;

struct RowSampler {
    const std::uint8_t* pixels;
    const std::array<float, 256>& byteHeights;
    const AxisWindow& rows;

    float Sum(const AxisWindow& columns) const
    {
        float sum = 0.0f;
        for (int u = 0; u < columns.count; ++u) {
            const std::uint8_t* column = pixels + columns.inside[static_cast<std::size_t>(u)];
            for (int v = 0; v < rows.count; ++v) sum += byteHeights[column[rows.inside[static_cast<std::size_t>(v)]]];
        }
        return sum;
    }

    void SumLanes(const AxisWindow* columns, float* sums) const
    {
        float lane[kLanes] = {};
        // Every lane runs to columns[0].count, which is valid only because SameWindowSizes has
        // checked that all kLanes windows have that many steps.
        for (int u = 0; u < columns[0].count; ++u) {
            const std::uint8_t* column[kLanes];
            for (int l = 0; l < kLanes; ++l) column[l] = pixels + columns[l].inside[static_cast<std::size_t>(u)];
            for (int v = 0; v < rows.count; ++v) {
                const std::size_t row = rows.inside[static_cast<std::size_t>(v)];
                // Each lane adds in the same u-then-v order as Sum, so interleaving the lanes
                // leaves every lane's float sum unchanged.
                for (int l = 0; l < kLanes; ++l) lane[l] += byteHeights[column[l][row]];
            }
        }
        for (int l = 0; l < kLanes; ++l) sums[l] = lane[l];
    }
};

bool SameWindowSizes(const AxisWindow* columns)
{
    for (int l = 1; l < kLanes; ++l) {
        if (columns[l].count != columns[0].count) return false;
    }
    // False for empty windows too, so a batch never needs the nearest-pixel fallback.
    return columns[0].count > 0;
}

} // namespace

void ComputeVertexHeights(const Texture& heightmap, const TerrainGrid& grid, float radius, float maxHeight,
                          std::vector<float>& heights)
{
    assert(heightmap.pixels.size() >= std::size_t{heightmap.width} * heightmap.height * kBytesPerPixel);
    std::array<float, 256> byteHeights{};
    for (std::size_t value = 0; value < byteHeights.size(); ++value)
        byteHeights[value] = ByteHeight(static_cast<std::uint8_t>(value), maxHeight);

    const auto rowLength = static_cast<std::size_t>(grid.cellsX) + 1;
    std::vector<AxisWindow> columnWindows(rowLength);
    // Column windows depend only on i, so they are built once and reused by every row.
    for (std::size_t i = 0; i < rowLength; ++i) {
        const float px = PointX(grid, heightmap, static_cast<int>(i));
        columnWindows[i] = InsideSteps(px, radius, heightmap.width, kBytesPerPixel);
    }

    const std::size_t rowStride = std::size_t{heightmap.width} * kBytesPerPixel;
    heights.resize(grid.VertexCount());
    for (int j = 0; j <= grid.cellsZ; ++j) {
        const float pz = PointZ(grid, heightmap, j);
        const AxisWindow rows = InsideSteps(pz, radius, heightmap.height, rowStride);
        const RowSampler sampler{heightmap.pixels.data(), byteHeights, rows};
        float* out = heights.data() + static_cast<std::size_t>(j) * rowLength;
        std::size_t i = 0;
        while (i < rowLength) {
            const AxisWindow* columns = &columnWindows[i];
            if (rows.count > 0 && i + kLanes <= rowLength && SameWindowSizes(columns)) {
                float sums[kLanes];
                sampler.SumLanes(columns, sums);
                // At most 21 x 21 = 441, which is exact as a float and equal to the count
                // AverageHeight divides by.
                const auto count = static_cast<float>(columns[0].count * rows.count);
                for (int l = 0; l < kLanes; ++l) out[i++] = sums[l] / count;
                continue;
            }
            if (columns->count == 0 || rows.count == 0)
                out[i] = NearestPixelHeight(heightmap, PointX(grid, heightmap, static_cast<int>(i)), pz, maxHeight);
            else
                out[i] = sampler.Sum(*columns) / static_cast<float>(columns->count * rows.count);
            ++i;
        }
    }
}
