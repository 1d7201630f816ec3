// Writes the mesh files the repository ships, made by MeshFixtures.h: the fuzz seeds and
// the sample mesh. Run from the repository's root after changing the fixtures:
//   build/dev/bin/write_mesh_files .
#include "../MeshFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace mesh_fixture;

void Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The sample crate: the unit cube with its sides smoothed apart, four sides of Wood and
// top and bottom of Trim, and a mesh point above it.
std::string Crate()
{
    FileObject crate = Cube(Smoothing::PER_SIDE, "Crate");
    crate.materials = {{"Wood", {0, 1, 2, 3, 8, 9, 10, 11}}, {"Trim", {4, 5, 6, 7}}};
    return File3ds({ObjectChunk(crate), LightChunk("Top", 0.0f, 1.5f, 0.0f)});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_mesh_files REPOSITORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path seeds3ds = root / "fuzz/corpus/mesh_3ds_fuzzer";
    const std::filesystem::path seedsAsc = root / "fuzz/corpus/mesh_asc_fuzzer";

    FileObject materials = Cube(Smoothing::NONE);
    materials.materials = {{"Wood", {0, 1, 2}}, {"Metal", {3, 4}}};
    Write(seeds3ds / "cube_per_side.3ds", ObjectsFile({Cube(Smoothing::PER_SIDE)}));
    Write(seeds3ds / "cube_materials.3ds", ObjectsFile({materials}));
    Write(seeds3ds / "two_objects_light.3ds",
          File3ds({ObjectChunk(Cube(Smoothing::ALL_IN_ONE, "A")), ObjectChunk(materials), LightChunk("Lamp", 1, 2, 3)}));
    Write(seeds3ds / "short_child.3ds", File3ds({Chunk(0x4000).Text("Bad").Add(Chunk(0x4100).Add(Chunk(0x4110).Length(3)))}));

    Write(seedsAsc / "cube_per_side.asc", CubeAsc(Smoothing::PER_SIDE, "Wood"));
    Write(seedsAsc / "cube_all_in_one.asc", CubeAsc(Smoothing::ALL_IN_ONE));
    Write(seedsAsc / "light.asc", "Named object: \"Lamp\"\nDirect light\nPosition:  X:1.0 Y:2.0 Z:3.0\n"
                                  "Named object: \"Tri\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex 0: X: 1 Y: 0 Z: 0\n"
                                  "Vertex 1: X:0.0 Y:1.0 Z:0.0\nVertex 2: X:0.0 Y:0.0 Z:1.0\nFace 0: A:0 B:1 C:2\n"
                                  "Material:\"ARG(0)\"\nSmoothing: 1, 2\n");

    Write(root / "content/samples/crate.3ds", Crate());
    return 0;
}
