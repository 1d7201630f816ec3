#pragma once

// What the mesh fuzzers share: arbitrary bytes are read as a mesh file of one format, and
// whatever loads must be whole: every index below its mesh's vertex count, at most 65536
// vertices a mesh, every group's range inside the index list, a finite radius of at least
// 1 and every name within its field.
#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include "core/Error.h"
#include "core/Log.h"
#include "render/Material.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace mesh_fuzzing {

inline void Require(bool condition)
{
    if (!condition) std::abort();
}

inline void RequireWhole(const MasterMesh& mesh)
{
    for (const std::unique_ptr<Mesh>& part : mesh.Meshes()) {
        Require(std::strlen(part->Name()) <= 63);
        const std::uint32_t vertices = part->Vertices() != nullptr ? part->Vertices()->Count() : 0;
        Require(vertices <= MeshFileReader::kMaxVertices);
        const std::vector<std::uint16_t>& indices = part->Indices();
        Require(indices.size() % 3 == 0);
        for (const std::uint16_t index : indices) Require(index < vertices);
        for (const MaterialGroup& group : part->Groups()) {
            const PrimitiveInfo& info = *group.info;
            Require(info.indexCount == indices.size());
            Require(std::uint64_t{info.firstIndex} + std::uint64_t{info.primitiveCount} * 3 <= info.indexCount);
            Require(IsDrawable(&info) != 0);
        }
    }
    for (const Material* material : mesh.Materials()) Require(std::strlen(material->name) <= 63);
    for (const MeshPoint& point : mesh.MeshPoints()) Require(std::strlen(point.name) <= 10);
    VECTOR4 bounds;
    mesh.GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    Require(std::isfinite(bounds.w) && bounds.w >= 1.0f);
    Require(bounds.x >= 0.0f && bounds.y >= 0.0f && bounds.z >= 0.0f);
}

inline void FuzzMesh(const char* extension, const std::uint8_t* data, std::size_t size)
{
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    Vek::Log::SetSpecialMask(0);
    const std::string path = "/tmp/vek_mesh_fuzzer_" + std::to_string(::getpid()) + "." + extension;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Require(out != nullptr);
    Require(size == 0 || std::fwrite(data, 1, size, out) == size);
    std::fclose(out);
    {
        MasterMesh mesh;
        ContentFile file;
        Require(file.Open(path.c_str(), ContentFile::MODE_READ) == ERROR_NONE);
        MeshFileReader reader;
        if (reader.Read(&mesh, file, path.c_str()) == ERROR_NONE) RequireWhole(mesh);
        else Require(mesh.Meshes().empty());
    }
    ResourceManager::Cleanup();
    std::remove(path.c_str());
}

} // namespace mesh_fuzzing
