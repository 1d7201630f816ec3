// Mesh objects in scripts run by the real vek runner on the engine library of test builds:
// the recording backend shows what each frame draws, without a display.

#include "../assets/MeshFixtures.h"
#include "OutputText.h"
#include "ProgramRun.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace mesh_fixture;

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kLibrary = VEK_RECORDING_LIBRARY_PATH;

// Three crates at 20, 100 and 300 units in front of the camera, each with a three-group
// mesh up to 50 units, a one-group mesh from there and nothing from 200 on.
const char* kScript = R"(Engine()
{
    CreateComponent(WORLD);
    CreateComponent(CAMERA);
    CreateComponent(RENDERER, RECORDING);
    GetComponent(WORLD)
    {
        AllowObjectType(MeshObject);
        AllowObjectType(ObjectCam);
        AddObject(MeshObject) { LoadMesh("cube.3ds"); LoadLOD(0, 50.0, "low.3ds"); LoadLOD(1, 200.0, ""); SetPosition(VECTOR(0.0, 0.0, 20.0)); }
        AddObject(MeshObject) { LoadMesh("cube.3ds"); LoadLOD(0, 50.0, "low.3ds"); LoadLOD(1, 200.0, ""); SetPosition(VECTOR(0.0, 0.0, 100.0)); }
        AddObject(MeshObject) { LoadMesh("cube.3ds"); LoadLOD(0, 50.0, "low.3ds"); LoadLOD(1, 200.0, ""); SetPosition(VECTOR(0.0, 0.0, 300.0)); }
        AddObject(ObjectCam) { SetPosition(VECTOR(0.0, 0.0, 0.0)); }
        Possess(ObjectCam, 0);
    }
}
)";

TEST(MeshScript, EachObjectDrawsTheGroupsOfTheLevelItsDistanceChooses)
{
    ScratchDirectory directory("mesh_script");
    FileObject three = Cube(Smoothing::PER_SIDE);
    three.materials = {{"Wood", {0, 1, 2, 3, 4, 5}}, {"Metal", {6, 7, 8, 9}}};
    std::ofstream(directory / "cube.3ds", std::ios::binary) << ObjectsFile({three});
    std::ofstream(directory / "low.3ds", std::ios::binary) << ObjectsFile({Cube(Smoothing::NONE, "Low")});
    std::ofstream(directory / "lod.vek") << kScript;

    const ProgramResult run = RunProgram({kRunner, "--library", kLibrary, "-l", "medium", "-C", directory.Path().string(), "--frames",
                                          "1", "--frame-time", "0.1", "lod.vek"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    // Near: the three groups of cube.3ds (2, 6 and 4 triangles); middle: low.3ds's one.
    EXPECT_EQ(Occurrences(run.output, "backend: drawStaticPrimitives("), 4) << run.output;
    EXPECT_EQ(Occurrences(run.output, "backend: drawStaticPrimitives(6 from 6, pass 0)"), 1);
    EXPECT_EQ(Occurrences(run.output, "backend: drawStaticPrimitives(12 from 0, pass 0)"), 1);
    // The script and the two mesh files are read once each, though three objects name the files.
    EXPECT_EQ(Occurrences(run.output, "\t(first load)\n"), 3);
    EXPECT_TRUE(Contains(run.output, "\t12 faces, 8 verts, radius: 1.7 (extents: 1.00 1.00 1.00)\n"));
}

} // namespace
