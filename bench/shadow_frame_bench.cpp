// Times whole engine frames (world update, draw pass, buckets) of 200 shadowed mesh objects,
// spheres of 224 triangles, standing over a 64 x 64 cell terrain, through a renderer whose
// backend draws nothing but reports a stencil buffer. Each shadow method (blobs, stencil
// volumes) is timed without and with an octree over the world, against the same frame
// without shadows. Prints the objects that cast, the times and the ratios.

#include "BenchSupport.h"

#include "assets/ImageFile.h"
#include "assets/MeshFixtures.h"
#include "assets/Texture.h"
#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/ShadowManager.h"
#include "script/ResourceManager.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Balls laid out 20 per row in SceneScript, so 10 rows.
constexpr int OBJECT_COUNT = 200;
constexpr int FRAMES = 20;
// Fastest of five runs of FRAMES frames each.
constexpr int REPETITIONS = 5;

// A sphere of radius 2 with shared vertices: 16 segments, 8 rings, 224 triangles.
mesh_fixture::FileObject Ball()
{
    constexpr int kSegments = 16;
    constexpr int kRings = 8;
    const float pi = 3.14159265f;
    mesh_fixture::FileObject ball;
    ball.name = "Ball";
    ball.vertices.push_back({0.0f, 2.0f, 0.0f});
    for (int ring = 1; ring < kRings; ++ring) {
        const float polar = pi * static_cast<float>(ring) / kRings;
        for (int segment = 0; segment < kSegments; ++segment) {
            const float azimuth = 2.0f * pi * static_cast<float>(segment) / kSegments;
            ball.vertices.push_back({2.0f * std::sin(polar) * std::cos(azimuth), 2.0f * std::cos(polar),
                                     2.0f * std::sin(polar) * std::sin(azimuth)});
        }
    }
    // Index of the south pole: 1 + 7 × 16 = 113, after the north pole and 7 rings of 16.
    const auto south = static_cast<std::uint16_t>(ball.vertices.size());
    ball.vertices.push_back({0.0f, -2.0f, 0.0f});
    // Segment 16 wraps to 0 so the last quad of a ring closes it; at(1, 0) = 1, at(7, 15) = 1 + 96
    // + 15 = 112.
    const auto at = [](int ring, int segment) {
        return static_cast<std::uint16_t>(1 + (ring - 1) * kSegments + segment % kSegments);
    };
    for (int s = 0; s < kSegments; ++s) ball.faces.push_back({0, at(1, s + 1), at(1, s)});
    // Six bands between rings 1 and 7, each 2 × 16 triangles; with both 16-triangle caps, 192 + 32
    // = 224.
    for (int ring = 1; ring + 1 < kRings; ++ring) {
        for (int s = 0; s < kSegments; ++s) {
            ball.faces.push_back({at(ring, s), at(ring, s + 1), at(ring + 1, s + 1)});
            ball.faces.push_back({at(ring, s), at(ring + 1, s + 1), at(ring + 1, s)});
        }
    }
    for (int s = 0; s < kSegments; ++s) ball.faces.push_back({at(kRings - 1, s), at(kRings - 1, s + 1), south});
    ball.smoothing.assign(ball.faces.size(), 1u);
    return ball;
}

void WriteContent(const std::filesystem::path& directory)
{
    // LoadMesh in the scene script reads this file from the content directory.
    std::ofstream(directory / "ball.3ds", std::ios::binary) << mesh_fixture::ObjectsFile({Ball()});
    Texture heightmap(65, 65);
    for (std::uint32_t row = 0; row < 65; ++row)
        for (std::uint32_t column = 0; column < 65; ++column)
            heightmap.pixels[(std::size_t{row} * 65 + column) * 4] =
                static_cast<std::uint8_t>(20 + (column * 7 + row * 3) % 40);
    ImageFile::WriteBMP(heightmap, (directory / "hills.bmp").c_str());
}

enum class Shadows { NONE, BLOB, STENCIL };

struct Variant {
    Shadows shadows;
    bool octree;
};

std::string SceneScript(const Variant& variant)
{
    std::string text = "Engine()\n{\n    CreateComponent(WORLD);\n    CreateComponent(CAMERA);\n";
    // The no-shadow variant creates no shadow manager, so MeasureFrames reports zero blobs and
    // volumes for it.
    if (variant.shadows == Shadows::BLOB) text += "    CreateComponent(SHADOWMANAGER) { UseBlobShadows(); }\n";
    if (variant.shadows == Shadows::STENCIL)
        text += "    CreateComponent(SHADOWMANAGER) { UseStencilShadows(); shadow_length = 250.0; }\n";
    text += "    GetComponent(WORLD)\n    {\n";
    if (variant.octree)
        text += "        BuildOctree(VECTOR(-128.0, -64.0, -128.0), VECTOR(128.0, 64.0, 128.0), VECTOR(3.0, 1.0, 3.0));\n";
    text += "        AllowObjectType(TerrainObject); AllowObjectType(MeshObject); AllowObjectType(ObjectCam);\n"
            "        Environment() { AddInfiniteLightSource() { SetPosition(VECTOR(-1.0, 2.0, -0.5)); } }\n"
            "        AddObject(TerrainObject) { SetPosition(VECTOR(-100.0, 0.0, -100.0)); size = 200.0;\n"
            "            max_height = 10.0; tesselation = 64; GenerateFromHeightmap(\"hills.bmp\"); }\n"
            "        AddObject(ObjectCam) { pitch = -0.5; SetPosition(VECTOR(0.0, 45.0, -95.0)); }\n"
            "        Possess(ObjectCam, 0);\n";
    // 20 x 10 balls, 8 units apart, above the hills.
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        char object[200];
        // For i = 25: x = -76 + 8 × 5 = -36, z = -36 + 8 × 1 = -28.
        std::snprintf(object, sizeof object,
                      "        AddObject(MeshObject) { LoadMesh(\"ball.3ds\"); SetPosition(VECTOR(%d.0, 14.0, %d.0));"
                      " SetFlag(HAS_SHADOW, TRUE); }\n",
                      -76 + 8 * (i % 20), -36 + 8 * (i / 20));
        text += object;
    }
    // Closes the world block and the Engine block.
    return text + "    }\n}\n";
}

struct Measurement {
    double nanosecondsPerFrame = 0.0;
    std::size_t volumes = 0;
    std::uint32_t blobs = 0;
};

// Each call starts its own engine and deletes it, so no variant sees another's world.
Measurement MeasureFrames(const Variant& variant, const std::filesystem::path& content)
{
    VekEngine* engine = bench::StartEngineWithWindow();
    // Set before the script runs, so "ball.3ds" and "hills.bmp" are looked up in the written
    // content.
    engine->SetContentDirectory(content.c_str());
    Renderer* renderer = bench::CreateNullRenderer(engine);
    Measurement measurement;
    if (renderer == nullptr) {
        std::fprintf(stderr, "could not create the renderer\n");
        VekEngine::DeleteInstance();
        return measurement;
    }
    renderer->SetDeviceCapabilities(8, 1, 3000);
    // A failed scene is only reported; the frames are still timed with whatever was created.
    if (engine->ExecuteScript(SceneScript(variant).c_str()) != ERROR_NONE) std::fprintf(stderr, "the scene failed\n");
    // One untimed frame first keeps first-frame work out of the timing.
    engine->Update(0.016f);
    measurement.nanosecondsPerFrame = bench::FastestNanoseconds(REPETITIONS, [&] {
        for (int frame = 0; frame < FRAMES; ++frame) benchmark::DoNotOptimize(engine->Update(0.016f));
    }) / FRAMES;
    // The cast of a missing component is null, which skips the counts. Counts are read after the
    // last timed frame.
    if (const auto* manager = static_cast<const ShadowManager*>(VekEngine::GetComponent(SHADOWMANAGER))) {
        measurement.volumes = manager->VolumePoolSize();
        measurement.blobs = manager->BlobCount();
    }
    VekEngine::DeleteInstance();
    // Called after the engine is deleted, so the next variant starts without resources held from
    // this one.
    ResourceManager::Cleanup();
    return measurement;
}

void PrintRatio(const char* label, const Measurement& measured, const Measurement& baseline)
{
    // Above 1 means slower than the no-shadow frame: 3000 ns against 2000 ns prints 1.50.
    std::printf("ratio %s: %.2f (%.0f ns vs %.0f ns per frame of %d objects)\n", label,
                measured.nanosecondsPerFrame / baseline.nanosecondsPerFrame, measured.nanosecondsPerFrame,
                baseline.nanosecondsPerFrame, OBJECT_COUNT);
}

} // namespace

int main()
{
    // Registered once, before any engine starts; every MeasureFrames creates its renderer after
    // this.
    Renderer::RegisterBackend("NULL", []() -> RenderBackend* { return new bench::NullBackend<bench::Touch::INFO>; });
    const std::filesystem::path content =
        std::filesystem::temp_directory_path() / ("vek_shadow_frame_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(content);
    WriteContent(content);
    for (const bool octree : {false, true}) {
        const Measurement plain = MeasureFrames({Shadows::NONE, octree}, content);
        const Measurement blobs = MeasureFrames({Shadows::BLOB, octree}, content);
        const Measurement volumes = MeasureFrames({Shadows::STENCIL, octree}, content);
        const char* tree = octree ? "with octree" : "without octree";
        // The blob count comes from the blob run and the volume count from the stencil run.
        std::printf("%s: %u blobs, %zu volumes a frame\n", tree, blobs.blobs, volumes.volumes);
        PrintRatio((std::string("blob shadows/no shadows, ") + tree).c_str(), blobs, plain);
        PrintRatio((std::string("stencil shadows/no shadows, ") + tree).c_str(), volumes, plain);
    }
    std::filesystem::remove_all(content);
    return 0;
}
