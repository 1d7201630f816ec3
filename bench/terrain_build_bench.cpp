// Times building the terrain's mesh at the largest grid that 16-bit indices allow (tesselation
// 255 on a square heightmap: 65536 vertices, 1 unit sample radius) with the fast vertex
// heights against the plain per-vertex window loop, checks that both give the same bytes and
// prints both times and the ratio.

#include "BenchSupport.h"

#include "assets/Texture.h"
#include "core/Random.h"
#include "render/VertexArray.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Only the fastest of these runs counts.
constexpr int REPETITIONS = 5;
constexpr std::uint32_t MAP_SIZE = 512;
// Tesselation 255 gives 256 x 256 = 65536 vertices, the whole range that 16-bit indices can
// address.
constexpr int LARGEST_TESSELATION = 255;

// Rolling hills with some noise, byte 0 of every pixel.
Texture MakeHeightmap()
{
    Texture map(MAP_SIZE, MAP_SIZE);
    for (std::uint32_t row = 0; row < MAP_SIZE; ++row) {
        for (std::uint32_t column = 0; column < MAP_SIZE; ++column) {
            // A diagonal ramp of 0..199 plus 0..55 of noise from the 0x37 mask, so values stay at
            // or below 254. Only byte 0 of each 4-byte pixel is written.
            const int hills = static_cast<int>((column * 7 + row * 3) % 200);
            map.pixels[(std::size_t{row} * MAP_SIZE + column) * 4] =
                static_cast<std::uint8_t>(std::min(255, hills + (Random::Next() & 0x37)));
        }
    }
    return map;
}

// Holds one sampling's output so the two builds can be compared after timing.
struct BuiltMesh {
    std::unique_ptr<VertexArray> vertices;
    std::vector<std::uint16_t> indices;
    float highest = 0.0f;
};

} // namespace

int main()
{
    const Texture heightmap = MakeHeightmap();
    TerrainGrid grid;
    // A grid that cannot be made ends the run with exit code 1.
    if (MakeTerrainGrid(MAP_SIZE, MAP_SIZE, LARGEST_TESSELATION, 100.0f, &grid) != ERROR_NONE) return 1;
    TerrainMeshSettings settings;
    settings.tesselation = LARGEST_TESSELATION;
    settings.uvTesselation0 = 8;

    BuiltMesh plain;
    BuiltMesh fast;
    if (CreateVertexArray(plain.vertices, "VERTEX3D2", VertexFlags::POSITION) != ERROR_NONE ||
        CreateVertexArray(fast.vertices, "VERTEX3D2", VertexFlags::POSITION) != ERROR_NONE)
        return 1;
    // Each repetition rebuilds into the same mesh, so the comparison below sees the last build's
    // output; DoNotOptimize keeps the vertex data observable.
    auto build = [&](BuiltMesh& mesh, HEIGHT_SAMPLING sampling) {
        mesh.highest = BuildTerrainMesh(heightmap, grid, settings, *mesh.vertices, mesh.indices, sampling);
        benchmark::DoNotOptimize(mesh.vertices->Data());
    };
    const double plainTime = bench::FastestNanoseconds(REPETITIONS, [&] { build(plain, HEIGHTS_PLAIN); }) / 1e6;
    const double fastTime = bench::FastestNanoseconds(REPETITIONS, [&] { build(fast, HEIGHTS_FAST); }) / 1e6;

    // Sized from the plain mesh, but the memcmp only runs after the counts have compared equal, so
    // neither buffer is read past its end.
    const std::size_t bytes = std::size_t{plain.vertices->Count()} * plain.vertices->VertexSize();
    // The vertex bytes, index lists and highest height must all match.
    const bool identical = plain.vertices->Count() == fast.vertices->Count() &&
                           std::memcmp(plain.vertices->Data(), fast.vertices->Data(), bytes) == 0 &&
                           plain.indices == fast.indices && plain.highest == fast.highest;

    std::printf("%u x %u heightmap, tesselation %d: %u vertices, %zu indices\n", MAP_SIZE, MAP_SIZE,
                LARGEST_TESSELATION, plain.vertices->Count(), plain.indices.size());
    std::printf("build, plain window loop: %9.2f ms\n", plainTime);
    std::printf("build, shared windows:    %9.2f ms (%.2f x faster)\n", fastTime, plainTime / fastTime);
    std::printf("outputs identical: %s\n", identical ? "yes" : "NO");
    // The exit code is 1 whenever the two samplings disagree.
    return identical ? 0 : 1;
}
