#pragma once

#include "assets/Mesh.h"
#include "assets/MeshPoint.h"
#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "script/ResourceHeader.h"

#include <deque>
#include <memory>
#include <vector>

class Material;
class Renderer;
class ShadowManager;
struct MATRIX44;

// The shared, loaded form of one mesh file, used by every mesh object that names it: the
// file's meshes, the materials their groups draw with and the file's mesh points.
//
// Rules:
// - The first material is the default one, made with the master mesh; the file's
//   materials follow in order of first mention. Materials belong to the renderer's
//   material store; the list only points at them.
// - Meshes and mesh points are owned and keep their addresses until the master mesh goes.
// - Transform changes the mesh in place for every object that shows it.
class MasterMesh : public ResourceHeader {
public:
    MasterMesh();
    MasterMesh(const MasterMesh&) = delete;
    MasterMesh& operator=(const MasterMesh&) = delete;

    Mesh* AddMesh();
    // The first material whose name equals name (case ignored) once both are cut to the 63
    // characters a material name holds. None: with create, a new material of that name is
    // appended; without, error 5 "material '%s' not found" and null.
    Material* FindMaterial(const char* name, int create);
    Material* DefaultMaterial() const { return m_materials.front(); }
    // Appends every material pointer, in order, to list.
    void CopyMaterialPointers(std::vector<Material*>& list) const;
    MeshPoint* AddMeshPoint();
    // The position of the first mesh point named exactly name in *out; none: the origin
    // and error 1 "could not find mesh point '%s'".
    ERROR_CODE FindMeshPoint(const char* name, VECTOR3* out) const;
    // Extents (x, y, z: the largest positive offset from centre along each axis, at least
    // 0) and radius (w: the largest distance from centre, at least 1) over every finite
    // vertex.
    void GetBounds(const VECTOR3& centre, VECTOR4* out) const;
    void Transform(const MATRIX44& m);
    // Every mesh draws, in order.
    void Draw(Renderer* renderer, const std::vector<Material*>& materials, int bucket, float sortKey,
              float animation) const;
    void AddShadows(ShadowManager* manager) const;

    const std::vector<std::unique_ptr<Mesh>>& Meshes() const { return m_meshes; }
    const std::vector<Material*>& Materials() const { return m_materials; }
    const std::deque<MeshPoint>& MeshPoints() const { return m_meshPoints; }

private:
    std::vector<std::unique_ptr<Mesh>> m_meshes;
    std::vector<Material*> m_materials;  // owned by the material store
    std::deque<MeshPoint> m_meshPoints;
};
