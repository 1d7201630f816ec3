/*
 * Builds a drawable mesh from reader data and keeps it in step with the renderer. CreateVertices
 * fills a VERTEX3D1 vertex array, AddMaterialGroup records one primitive info per material, and
 * FinalizeGroups ties every info to the shared vertex array and index list and makes the first one
 * static. Draw and AddShadows then walk the groups in order, while Transform rewrites vertices and
 * indices in place and rebuilds the static copy.
 */
#include "assets/Mesh.h"

#include "core/Matrix44.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "render/ShadowManager.h"

#include <cmath>
#include <utility>

namespace {

// The cofactors of m's upper 3x3 part, and its determinant: cofactors / determinant is the
// inverse transpose that carries normals.
struct NormalMatrix {
    // c[i][j] is the cofactor of row i, column j of the 3x3 part.
    float c[3][3];
    float determinant;
};

NormalMatrix MakeNormalMatrix(const MATRIX44& m)
{
    const auto& a = m.m;
    NormalMatrix n{};
    n.c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    n.c[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    n.c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    n.c[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    n.c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    n.c[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    n.c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    n.c[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    n.c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // Expansion along row 0; its sign tells whether the matrix mirrors.
    n.determinant = a[0][0] * n.c[0][0] + a[0][1] * n.c[0][1] + a[0][2] * n.c[0][2];
    return n;
}

// The normal carried by the inverse transpose, unit length; left as it was when the matrix
// flattens it to nothing.
VECTOR3 TransformNormal(const NormalMatrix& n, const VECTOR3& normal)
{
    VECTOR3 result{normal.x * n.c[0][0] + normal.y * n.c[1][0] + normal.z * n.c[2][0],
                   normal.x * n.c[0][1] + normal.y * n.c[1][1] + normal.z * n.c[2][1],
                   normal.x * n.c[0][2] + normal.y * n.c[1][2] + normal.z * n.c[2][2]};
    // Only the determinant's sign is applied instead of dividing by it, since the length is
    // normalised next. Scale 2 gives cofactors 4 and determinant 8, so (0,0,1) becomes (0,0,4) and
    // then (0,0,1); the mirror diag(-1,1,1) gives c[0][0] 1 and determinant -1, turning (1,0,0)
    // into (-1,0,0).
    if (n.determinant < 0.0f) result *= -1.0f;
    const float length = result.Length();
    // Covers a zero normal, a singular matrix whose cofactors collapse the normal, and lengths
    // that overflow to infinity or come out NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) return normal;
    return result * (1.0f / length);
}

} // namespace

ERROR_CODE Mesh::CreateVertices(const std::vector<MeshVertex>& vertices)
{
    // Built in a local first, so m_vertices is only replaced once creation has succeeded.
    std::unique_ptr<VertexArray> array;
    const ERROR_CODE created = CreateVertexArray(array, "VERTEX3D1", VertexFlags::POSITION);
    if (created != ERROR_NONE) return created;
    array->Allocate(static_cast<std::uint32_t>(vertices.size()));
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& vertex = vertices[i];
        VECTOR3 normal = vertex.normal;
        const float length = normal.Length();
        if (length > 0.0f) normal *= 1.0f / length;
        array->SetPosition(i, vertex.position);
        array->SetTexCoord(i, 0, vertex.u, vertex.v);
        array->SetNormal(i, normal);
    }
    m_vertices = std::move(array);
    return ERROR_NONE;
}

void Mesh::AddMaterialGroup(const Material* material, std::uint32_t firstIndex, std::uint32_t indexEnd,
                            std::uint32_t triangleCount)
{
    MaterialGroup group;
    // A null material gets id 0.
    group.materialId = material != nullptr ? material->id : 0;
    group.info = CreateOwnedPrimitiveInfo();
    // Provisional: FinalizeGroups overwrites indexCount with the size of the whole index list.
    group.info->indexCount = indexEnd;
    group.info->firstIndex = firstIndex;
    group.info->primitiveCount = triangleCount;
    group.info->primitiveType = PRIMITIVE_TRIANGLELIST;
    m_groups.push_back(std::move(group));
}

void Mesh::FinalizeGroups()
{
    if (m_groups.empty()) return;
    const auto indexEnd = static_cast<std::uint32_t>(m_indices.size());
    PrimitiveInfo* first = m_groups.front().info.get();
    for (MaterialGroup& group : m_groups) {
        group.info->vertexArray = m_vertices.get();
        // Every info stores pointers into m_vertices and m_indices, so replacing either after this
        // call could leave those pointers at freed storage.
        group.info->indices = m_indices.data();
        group.info->indexCount = indexEnd;
        if (group.info.get() != first) group.info->sharedSource = first;
        group.drawable = IsDrawable(group.info.get()) != 0;
    }
    SetStatic(first);
}

void Mesh::Draw(Renderer* renderer, const std::vector<Material*>& materials, int bucket, float sortKey,
                float animation) const
{
    if (renderer == nullptr) return;
    for (const MaterialGroup& group : m_groups) {
        Material* material = nullptr;
        // The first material with the group's id wins; when none matches, the group is submitted
        // with a null material.
        for (Material* candidate : materials) {
            if (candidate != nullptr && candidate->id == group.materialId) {
                material = candidate;
                break;
            }
        }
        if (material != nullptr) material->SetAnimationValue(animation);
        renderer->Submit(bucket, group.info.get(), material, sortKey);
    }
}

void Mesh::AddShadows(ShadowManager* manager) const
{
    for (const MaterialGroup& group : m_groups) {
        // Groups judged undrawable in FinalizeGroups are left out of the shadow volume.
        if (!group.drawable) continue;
        const PrimitiveInfo* info = group.info.get();
        manager->AddShadowVolume(m_vertices.get(), info->indices, info->firstIndex, info->primitiveCount);
    }
}

void Mesh::Transform(const MATRIX44& m)
{
    if (m_vertices == nullptr) return;
    const NormalMatrix normals = MakeNormalMatrix(m);
    for (std::uint32_t i = 0; i < m_vertices->Count(); ++i) {
        const float* p = m_vertices->GetPosition(i);
        const float* n = m_vertices->GetNormal(i);
        const VECTOR3 position = m.TransformPoint({p[0], p[1], p[2]});
        const VECTOR3 normal = TransformNormal(normals, {n[0], n[1], n[2]});
        m_vertices->SetPosition(i, position);
        m_vertices->SetNormal(i, normal);
    }
    if (normals.determinant < 0.0f) {
        // A mirror turns triangles inside out, so swapping the second and third index of each
        // triple restores the winding; a trailing partial triple is left alone.
        for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) std::swap(m_indices[i + 1], m_indices[i + 2]);
    }
    // Only an info already made static is rebuilt, so a Transform before FinalizeGroups rebuilds
    // nothing.
    if (!m_groups.empty() && m_groups.front().info->isStatic != 0) SetStatic(m_groups.front().info.get());
}
