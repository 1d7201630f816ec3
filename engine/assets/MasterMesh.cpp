/*
 * Holds one mesh file's loaded meshes, materials and mesh points, and passes transforms, drawing
 * and shadow work to each mesh in list order. AddMesh, FindMaterial with create and AddMeshPoint
 * grow it; FindMeshPoint and GetBounds then read what was added.
 */
#include "assets/MasterMesh.h"

#include "core/Error.h"
#include "core/Matrix44.h"
#include "core/TextBuffer.h"
#include "render/Material.h"
#include "script/ResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The default material is pushed before anything else, so it stays at index 0 and front() in
// DefaultMaterial has an element from construction on.
MasterMesh::MasterMesh() { m_materials.push_back(Material::CreateMaterial()); }

Mesh* MasterMesh::AddMesh()
{
    m_meshes.push_back(std::make_unique<Mesh>());
    return m_meshes.back().get();
}

Material* MasterMesh::FindMaterial(const char* name, int create)
{
    // Sized like Material::name, so the lookup compares the same cut text that a created material
    // stores, and a long name finds the material it made earlier.
    char cut[sizeof(Material::name)];
    CopyText(cut, OrEmpty(name));
    for (Material* material : m_materials) {
        if (SameResourceName(material->name, cut)) return material;
    }
    // Lookup runs before creation, so asking twice with create never makes two materials of one
    // name.
    if (create == 0) {
        BaseError(ERROR_INVALID_ARGUMENT, "material '%s' not found", cut);
        return nullptr;
    }
    Material* material = Material::CreateMaterial();
    CopyText(material->name, cut);
    m_materials.push_back(material);
    return material;
}

void MasterMesh::CopyMaterialPointers(std::vector<Material*>& list) const
{
    list.insert(list.end(), m_materials.begin(), m_materials.end());
}

// A deque keeps earlier elements at their addresses when one is appended at the end, so pointers
// returned here stay valid as more points are added.
MeshPoint* MasterMesh::AddMeshPoint() { return &m_meshPoints.emplace_back(); }

ERROR_CODE MasterMesh::FindMeshPoint(const char* name, VECTOR3* out) const
{
    const char* wanted = OrEmpty(name);
    for (const MeshPoint& point : m_meshPoints) {
        // Unlike material names, point names compare exactly, case included.
        if (std::strcmp(point.name, wanted) == 0) {
            *out = point.position;
            return ERROR_NONE;
        }
    }
    *out = {0.0f, 0.0f, 0.0f};
    return BaseError(ERROR_FAILED, "could not find mesh point '%s'", wanted);
}

void MasterMesh::GetBounds(const VECTOR3& centre, VECTOR4* out) const
{
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const std::unique_ptr<Mesh>& mesh : m_meshes) {
        VertexArray* vertices = mesh->Vertices();
        if (vertices == nullptr) continue;
        for (std::uint32_t i = 0; i < vertices->Count(); ++i) {
            const float* p = vertices->GetPosition(i);
            const VECTOR3 offset = VECTOR3{p[0], p[1], p[2]} - centre;
            if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) continue;
            // In double: the length of a vector of large finite floats may pass the float range.
            const double x = offset.x;
            const double y = offset.y;
            const double z = offset.z;
            // 3.0e38 lies below the float maximum, so the cast never yields infinity even for
            // far-apart finite vertices.
            const auto distance = static_cast<float>(std::min(std::sqrt(x * x + y * y + z * z), 3.0e38));
            out->w = std::max(out->w, distance);
            out->x = std::max(out->x, offset.x);
            out->y = std::max(out->y, offset.y);
            out->z = std::max(out->z, offset.z);
        }
    }
}

void MasterMesh::Transform(const MATRIX44& m)
{
    for (const std::unique_ptr<Mesh>& mesh : m_meshes) mesh->Transform(m);
}

void MasterMesh::Draw(Renderer* renderer, const std::vector<Material*>& materials, int bucket, float sortKey,
                      float animation) const
{
    // materials comes from the caller, not m_materials, and each mesh matches its groups against
    // it by id.
    for (const std::unique_ptr<Mesh>& mesh : m_meshes) mesh->Draw(renderer, materials, bucket, sortKey, animation);
}

void MasterMesh::AddShadows(ShadowManager* manager) const
{
    for (const std::unique_ptr<Mesh>& mesh : m_meshes) mesh->AddShadows(manager);
}
