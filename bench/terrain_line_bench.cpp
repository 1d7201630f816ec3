// Times the terrain's line test (the walk over the cells the segment meets) against the plain
// test of every triangle of the grid, over segments falling steeply onto a 64 x 64 cell
// terrain as projectiles and shadow rays do; checks that both find the same hits and prints
// nanoseconds per segment and the ratio.

#include "BenchSupport.h"

#include "assets/Texture.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "terrain/TerrainObject.h"
#include "world/LineTests.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int REPETITIONS = 5;
constexpr int SEGMENTS = 500;
// 256-pixel heightmap under a 64 x 64 cell grid.
constexpr std::uint32_t MAP_SIZE = 256;
constexpr int TESSELATION = 64;

struct Segment {
    VECTOR3 start;
    VECTOR3 end;
};

Texture MakeHeightmap()
{
    Texture map(MAP_SIZE, MAP_SIZE);
    for (std::uint32_t row = 0; row < MAP_SIZE; ++row) {
        for (std::uint32_t column = 0; column < MAP_SIZE; ++column)
            map.pixels[(std::size_t{row} * MAP_SIZE + column) * 4] =
                static_cast<std::uint8_t>((column * 7 + row * 3) % 200 + (column * row) % 37);
    }
    return map;
}

std::vector<Segment> MakeSegments()
{
    // A fixed seed makes every run test the same 500 segments.
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> place(0.0f, 100.0f);
    std::uniform_real_distribution<float> drift(-10.0f, 10.0f);
    std::vector<Segment> segments;
    for (int i = 0; i < SEGMENTS; ++i) {
        // Segments start at y 200 over a 100 x 100 patch and end at y -20, drifting at most 10
        // units in x and z, so they fall steeply through the terrain.
        const VECTOR3 start{place(generator), 200.0f, place(generator)};
        segments.push_back({start, {start.x + drift(generator), -20.0f, start.z + drift(generator)}});
    }
    return segments;
}

// The nearest hit among all the triangles of the grid.
int EveryTriangle(const TerrainObject& terrain, const Segment& segment, VECTOR3* hit)
{
    const TerrainGrid& grid = terrain.Grid();
    VertexArray& vertices = *terrain.GetPrimitiveInfo()->vertexArray;
    // Vertices are stored row by row with cellsX + 1 per row; for example, with 64 cells, column 1
    // row 1 is vertex 66.
    auto corner = [&](int column, int row) {
        const float* p = vertices.GetPosition(static_cast<std::uint32_t>(row * (grid.cellsX + 1) + column));
        return VECTOR3{p[0], p[1], p[2]};
    };
    int found = 0;
    float nearest = 0.0f;
    for (int row = 0; row < grid.cellsZ; ++row) {
        for (int column = 0; column < grid.cellsX; ++column) {
            const VECTOR3 a = corner(column, row);
            const VECTOR3 b = corner(column + 1, row);
            const VECTOR3 d = corner(column, row + 1);
            const VECTOR3 g = corner(column + 1, row + 1);
            // Each cell is split along the diagonal from d (column, row + 1) to b (column + 1,
            // row).
            const VECTOR3 triangles[2][3] = {{d, g, b}, {d, b, a}};
            for (const auto& t : triangles) {
                VECTOR3 point;
                // A zero result means the segment misses this triangle.
                if (LineHitTriangle(t[0], t[1], t[2], segment.start, segment.end, &point) == 0) continue;
                // Squared distance orders hits the same way as distance without a square root.
                const float distance = (point - segment.start).LengthSquared();
                // The first hit is taken whatever nearest holds; after that only a strictly closer
                // hit replaces it.
                if (found != 0 && distance >= nearest) continue;
                found = 1;
                nearest = distance;
                *hit = point;
            }
        }
    }
    // Returns 1 for a hit and 0 for none, so the callers' sums count segments that hit.
    return found;
}

} // namespace

int main()
{
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    // The engine instance exists before the World, and the inner block destroys the world before
    // DeleteInstance.
    VekEngine::CreateInstance();
    int result = 1;
    {
        World world;
        world.Repository().AllowObjectType(&TerrainObject::s_typeInfo, -1);
        // The cast to TerrainObject relies on the terrain type being the one the repository was
        // just allowed to create.
        auto* terrain = static_cast<TerrainObject*>(world.AddObject(0, nullptr));
        // Settings are copied, changed in tesselation only, and set back before BuildFromHeightmap
        // so the mesh is built at 64 cells.
        TerrainMeshSettings settings = terrain->MeshSettings();
        settings.tesselation = TESSELATION;
        terrain->SetMeshSettings(settings);
        if (terrain->BuildFromHeightmap(MakeHeightmap()) == ERROR_NONE) {
            const std::vector<Segment> segments = MakeSegments();
            int walkHits = 0;
            int plainHits = 0;
            // Each repetition resets its count so the printed totals are one pass over the
            // segments.
            const double walk = bench::FastestNanoseconds(REPETITIONS, [&] {
                walkHits = 0;
                for (const Segment& s : segments) {
                    VECTOR3 hit;
                    walkHits += terrain->TestLine(s.start, s.end, &hit);
                    benchmark::DoNotOptimize(hit);
                }
            });
            const double plain = bench::FastestNanoseconds(REPETITIONS, [&] {
                plainHits = 0;
                for (const Segment& s : segments) {
                    VECTOR3 hit;
                    plainHits += EveryTriangle(*terrain, s, &hit);
                    benchmark::DoNotOptimize(hit);
                }
            });
            std::printf("%d x %d cells, %d segments, %d hits by the walk, %d by every triangle\n", TESSELATION,
                        TESSELATION, SEGMENTS, walkHits, plainHits);
            std::printf("line test, cell walk:     %10.0f ns/segment\n", walk / SEGMENTS);
            std::printf("line test, every triangle:%10.0f ns/segment (walk %.4f x every triangle)\n",
                        plain / SEGMENTS, walk / plain);
            // Only the hit counts are compared, not the hit points; equal counts give exit code 0.
            result = walkHits == plainHits ? 0 : 1;
        }
    }
    VekEngine::DeleteInstance();
    return result;
}
