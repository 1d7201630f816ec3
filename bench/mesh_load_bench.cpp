// Times loading a 3DS file of one 60 000-face object (a grid of 200 x 150 quads, its faces in
// bands of 32 smoothing groups and 16 materials) against a plain read of the same bytes that
// sums them, and prints both times, the counts and the ratio.

#include "BenchSupport.h"

#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include "assets/MeshFixtures.h"
#include "core/Log.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int REPETITIONS = 7;
// 200 x 150 quads at two faces each give 60 000 faces and 6 * 200 * 150 = 180 000 indices, the
// count main checks.
constexpr std::uint16_t COLUMNS = 200;
constexpr std::uint16_t ROWS = 150;
constexpr std::uint32_t SMOOTHING_GROUPS = 32;
constexpr std::uint32_t MATERIALS = 16;

// Totals over every mesh of the master mesh; all three stay zero when the file cannot be opened or
// read.
struct Loaded {
    std::size_t vertices = 0;
    std::size_t indices = 0;
    std::size_t groups = 0;
};

Loaded LoadMesh(const std::string& path)
{
    Loaded loaded;
    {
        MasterMesh mesh;
        ContentFile file;
        if (file.Open(path.c_str(), ContentFile::MODE_READ) != ERROR_NONE) return loaded;
        MeshFileReader reader;
        if (reader.Read(&mesh, file, path.c_str()) != ERROR_NONE) return loaded;
        for (const std::unique_ptr<Mesh>& part : mesh.Meshes()) {
            loaded.vertices += part->Vertices()->Count();
            loaded.indices += part->Indices().size();
            loaded.groups += part->Groups().size();
        }
    }
    ResourceManager::Cleanup();
    return loaded;
}

std::uint64_t ReadAndSum(const std::string& path)
{
    ContentFile file;
    if (file.Open(path.c_str(), ContentFile::MODE_READ) != ERROR_NONE) return 0;
    // The whole file is read in one call and summed, so the read's result is used; a failure
    // returns 0, the same as an empty file.
    std::vector<std::uint8_t> bytes(file.Remaining());
    if (file.Read(bytes.data(), bytes.size()) != ERROR_NONE) return 0;
    return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
}

} // namespace

int main()
{
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string path = "/tmp/vek_mesh_load_bench_" + std::to_string(::getpid()) + ".3ds";
    const std::string bytes = mesh_fixture::GridFile(COLUMNS, ROWS, SMOOTHING_GROUPS, MATERIALS);
    std::ofstream(path, std::ios::binary) << bytes;

    Loaded loaded;
    std::uint64_t sum = 0;
    // FastestNanoseconds returns nanoseconds; dividing by 1e6 gives milliseconds.
    const double loadTime = bench::FastestNanoseconds(REPETITIONS, [&] { loaded = LoadMesh(path); }) / 1e6;
    const double readTime = bench::FastestNanoseconds(REPETITIONS, [&] { sum = ReadAndSum(path); }) / 1e6;
    benchmark::DoNotOptimize(sum);
    std::remove(path.c_str());

    std::printf("%zu bytes, %u faces: %zu vertices, %zu indices, %zu material groups\n", bytes.size(),
                2u * COLUMNS * ROWS, loaded.vertices, loaded.indices, loaded.groups);
    std::printf("load:          %9.2f ms\n", loadTime);
    std::printf("read and sum:  %9.2f ms\n", readTime);
    std::printf("ratio load / read and sum: %.1f\n", loadTime / readTime);
    // A failed load leaves indices at 0, so it also exits with 1, as does any count other than 180
    // 000.
    return loaded.indices == 6u * COLUMNS * ROWS ? 0 : 1;
}
