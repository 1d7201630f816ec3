// Times the build of one object's stencil shadow volume (the facing test of every triangle,
// the silhouette edge set and the extruded quads) for spheres of about 4k and 16k triangles
// under a slanted light. The floor is the facing test alone over the same triangles, reading
// the same vertices: no volume build can do less. Prints the ratios; the aim is within 5x.

#include "BenchSupport.h"

#include "render/LightRecord.h"
#include "render/ShadowManager.h"
#include "render/VertexArray.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A sphere of radius 1 with shared vertices: a single vertex at each pole and `segments`
// around each of rings - 1 latitudes, 2 x segments x (rings - 1) triangles.
struct Sphere {
    Sphere(std::uint32_t segments, std::uint32_t rings)
    {
        CreateVertexArray(vertices, "VERTEX3D1", VertexFlags::POSITION);
        vertices->Allocate(segments * (rings - 1) + 2);
        const float pi = 3.14159265f;
        std::uint32_t next = 0;
        vertices->SetPosition(next++, {0.0f, 1.0f, 0.0f});
        for (std::uint32_t ring = 1; ring < rings; ++ring) {
            const float polar = pi * static_cast<float>(ring) / static_cast<float>(rings);
            for (std::uint32_t segment = 0; segment < segments; ++segment) {
                const float azimuth = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
                vertices->SetPosition(next++, {std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                               std::sin(polar) * std::sin(azimuth)});
            }
        }
        const std::uint32_t south = next;
        vertices->SetPosition(south, {0.0f, -1.0f, 0.0f});
        const auto at = [segments](std::uint32_t ring, std::uint32_t segment) {
            return static_cast<std::uint16_t>(1 + (ring - 1) * segments + segment % segments);
        };
        for (std::uint32_t s = 0; s < segments; ++s) triangle(0, at(1, s + 1), at(1, s));
        for (std::uint32_t ring = 1; ring + 1 < rings; ++ring) {
            for (std::uint32_t s = 0; s < segments; ++s) {
                triangle(at(ring, s), at(ring, s + 1), at(ring + 1, s + 1));
                triangle(at(ring, s), at(ring + 1, s + 1), at(ring + 1, s));
            }
        }
        for (std::uint32_t s = 0; s < segments; ++s)
            triangle(at(rings - 1, s), at(rings - 1, s + 1), static_cast<std::uint16_t>(south));
    }

    std::uint32_t Triangles() const { return static_cast<std::uint32_t>(indices.size() / 3); }

    std::unique_ptr<VertexArray> vertices;
    std::vector<std::uint16_t> indices;

private:
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) { indices.insert(indices.end(), {a, b, c}); }
};

LightRecord SlantedSun()
{
    LightRecord light;
    light.type = LIGHT_DIRECTIONAL;
    light.direction = VECTOR3{0.6f, -0.7f, 0.39f};
    return light;
}

const Sphere& SphereOf(std::int64_t triangles)
{
    static const Sphere small(64, 32);   // 3968 triangles
    static const Sphere large(128, 64);  // 16128 triangles
    return triangles < 10000 ? small : large;
}

void VolumeBuild(benchmark::State& state)
{
    const Sphere& sphere = SphereOf(state.range(0));
    ShadowManager manager;
    const LightRecord light = SlantedSun();
    const MATRIX44 world(1.0f);
    for (auto _ : state) {
        manager.BeginShadowVolume(light, world);
        manager.AddShadowVolume(sphere.vertices.get(), sphere.indices.data(), 0, sphere.Triangles());
        benchmark::DoNotOptimize(manager.StagedIndexCount());
    }
    state.SetItemsProcessed(state.iterations() * sphere.Triangles());
    state.counters["volume_indices"] = static_cast<double>(manager.StagedIndexCount());
}

// The floor: the same vertex reads and facing test, counting the triangles that face the light.
void FacingTestOnly(benchmark::State& state)
{
    const Sphere& sphere = SphereOf(state.range(0));
    const VECTOR3 light = SlantedSun().direction;
    VertexArray& vertices = *sphere.vertices;
    const std::uint32_t count = vertices.Count();
    for (auto _ : state) {
        std::uint32_t facing = 0;
        for (std::uint32_t k = 0; k < sphere.Triangles(); ++k) {
            const std::uint16_t* t = &sphere.indices[3 * std::size_t{k}];
            if (t[0] >= count || t[1] >= count || t[2] >= count) continue;
            const float* a = vertices.GetPosition(t[0]);
            const float* b = vertices.GetPosition(t[1]);
            const float* c = vertices.GetPosition(t[2]);
            const VECTOR3 p0{a[0], a[1], a[2]};
            const VECTOR3 p1{b[0], b[1], b[2]};
            const VECTOR3 p2{c[0], c[1], c[2]};
            facing += Dot(Cross(p1 - p0, p2 - p1), light) >= 0.0f ? 1 : 0;
        }
        benchmark::DoNotOptimize(facing);
    }
    state.SetItemsProcessed(state.iterations() * sphere.Triangles());
}

BENCHMARK(VolumeBuild)->Arg(4000)->Arg(16000);
BENCHMARK(FacingTestOnly)->Arg(4000)->Arg(16000);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"4000", "16000"}) {
        const std::string label = std::string("volume/facing test, ") + size + " triangles";
        reporter.PrintRatio(label.c_str(), (std::string("VolumeBuild/") + size).c_str(),
                            (std::string("FacingTestOnly/") + size).c_str(),
                            std::to_string(SphereOf(std::stoll(size)).Triangles()) + "-triangle sphere");
    }
    return 0;
}
