/*
 * Gives mesh-reader tests a fixture that writes bytes to a file through the asset-test base, opens
 * that file as a content file and runs the mesh file reader into a new master mesh, which the
 * fixture keeps. Helpers then read the first mesh's vertex positions and normals back as vectors,
 * and scan the logged lines for errors or for a given text. Teardown releases the mesh before it
 * cleans up the resource manager, and only then tears down the base.
 */
#pragma once

// Loading generated mesh files in the asset tests.
#include "AssetTestSupport.h"
#include "MeshFixtures.h"
#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include <vek/Vector3.h>
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <cmath>
#include <memory>
#include <string>

namespace asset_test {

class MeshTest : public AssetTest {
protected:
    void TearDown() override
    {
        mesh.reset();
        ResourceManager::Cleanup();
        AssetTest::TearDown();
    }

    // Writes bytes as name and reads it into a new master mesh.
    ERROR_CODE Load(const std::string& name, const std::string& bytes)
    {
        const std::string path = WriteFile(name, bytes);
        mesh = std::make_unique<MasterMesh>();
        ContentFile file;
        // A failed open is recorded as a test failure, but the read still goes on, so Load returns
        // whatever the reader reports for that file.
        EXPECT_EQ(file.Open(path.c_str(), ContentFile::MODE_READ), ERROR_NONE);
        MeshFileReader reader;
        return reader.Read(mesh.get(), file, path.c_str());
    }

    // at throws when the reader produced no mesh, and mesh is only set once Load has run.
    const Mesh& FirstMesh() const { return *mesh->Meshes().at(0); }

    static VECTOR3 Position(const Mesh& m, std::uint32_t vertex)
    {
        const float* p = m.Vertices()->GetPosition(vertex);
        return {p[0], p[1], p[2]};
    }

    static VECTOR3 Normal(const Mesh& m, std::uint32_t vertex)
    {
        const float* n = m.Vertices()->GetNormal(vertex);
        return {n[0], n[1], n[2]};
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : Lines()) {
            // rfind from position 0 only tests for the prefix, so only lines that begin with "***
            // " count as errors.
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    static bool Logged(const std::string& text)
    {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<MasterMesh> mesh;
};

} // namespace asset_test
