#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Material;
class Renderer;
class ShadowManager;
struct MATRIX44;

// A vertex as the mesh reader builds it: position, normal, one texture coordinate pair.
struct MeshVertex {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 normal{0.0f, 0.0f, 0.0f};
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(MeshVertex) == 32, "MeshVertex is 32 bytes");

// One material's consecutive range of a mesh's index list. The material is named by its
// id, so an object's private copy of it (which keeps the id) is found when it draws.
struct MaterialGroup {
    std::uint32_t materialId = 0;
    OwnedPrimitiveInfo info;
    // IsDrawable of info, taken once the groups are final: Transform keeps every index and
    // the vertex count, so the verdict holds for the mesh's life.
    bool drawable = false;
};

// One object of a mesh file: a VERTEX3D1 vertex array, a triangle index list and one
// material group per material. The reader fills it in the order SetName, SetIndices,
// CreateVertices, AddMaterialGroup..., FinalizeGroups; after that only Transform changes it.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void SetName(const char* name) { m_name = name != nullptr ? name : ""; }
    const char* Name() const { return m_name.c_str(); }
    void SetIndices(const std::vector<std::uint16_t>& indices) { m_indices = indices; }
    // Makes the vertex array from the builder's vertices, normals normalised (a zero normal
    // stays zero). Returns the vertex array's creation error and changes nothing then.
    ERROR_CODE CreateVertices(const std::vector<MeshVertex>& vertices);
    // Appends a group drawing triangleCount triangles from firstIndex; indexEnd is where the
    // reader's index list stood when the group was done.
    void AddMaterialGroup(const Material* material, std::uint32_t firstIndex, std::uint32_t indexEnd,
                          std::uint32_t triangleCount);
    // Points every group at the vertex array and the whole index list; the first group's
    // primitive info becomes static (device data) and the others draw from it.
    void FinalizeGroups();

    // Submits every group with the material of its id from materials (null when none),
    // after giving that material's layers the animation value.
    void Draw(Renderer* renderer, const std::vector<Material*>& materials, int bucket, float sortKey,
              float animation) const;
    // Hands the shadow manager the triangles of each drawable material group for the shadow
    // volume.
    void AddShadows(ShadowManager* manager) const;
    // Positions by m; normals by the inverse transpose of m's 3x3 part, renormalised; the
    // winding reversed where m mirrors (negative determinant); the device copy rebuilt.
    void Transform(const MATRIX44& m);

    VertexArray* Vertices() const { return m_vertices.get(); }
    const std::vector<std::uint16_t>& Indices() const { return m_indices; }
    const std::vector<MaterialGroup>& Groups() const { return m_groups; }

private:
    std::string m_name;
    std::unique_ptr<VertexArray> m_vertices;
    std::vector<std::uint16_t> m_indices;
    // Last: the groups' primitive infos leave the resource manager's list before the
    // arrays they point at go away.
    std::vector<MaterialGroup> m_groups;
};
