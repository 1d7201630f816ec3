#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector4.h>
#include "world/Object.h"

#include <vector>

class MasterMesh;
class Material;
class SceneNode;

// The world object "MeshObject": shows a master mesh at its scene node's transform, with
// two further levels of detail chosen by the distance to the viewer, and per-object access
// to the mesh's materials, shared with every object that shows the mesh or copied.
//
// Rules:
// - The object draws through its own list of material pointers. It starts out sharing the
//   master mesh's materials; MaterialCopy replaces one entry by a private copy (which keeps
//   the material id, so the mesh's group finds it).
// - Level records 0 and 1 are detail levels 1 and 2: from their distance on, the object
//   shows their mesh, or (without one) is not drawn at all.
// - Commands that need a mesh do nothing on an object without one.
// - Script property: blob_scale (float), the size factor of the blob shadow.
class MeshObject : public Object {
public:
    // One further level of detail.
    struct LodRecord {
        MasterMesh* mesh = nullptr;  // owned by the resource cache
        std::vector<Material*> materials;
        float distance = kNoDistance;
        int hasMesh = 0;
    };
    static constexpr int kLodLevels = 2;
    static constexpr float kNoDistance = 1e38f;
    static constexpr float kBlobRangeFactor = 75.0f;
    static constexpr float kBlobDropLength = 100000.0f;

    MeshObject() = default;

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    // Object activation, then no meshes, default levels, extents (0, 0, 0, 1), the flags
    // VISIBLE, REQUIRES_LIGHTING and COLLIDABLE and a bounding sphere.
    void Activate(World* world, Container<Object*>* container, Object* creator) override;
    // Copies the mesh, the level records, the materials, the extents and the node radius.
    void Clone(Object* source) override;
    // Stencil: the shadow mesh's volume against the environment's first infinite light.
    // Blob: while the viewer is nearer than kBlobRangeFactor radii, a blob of the extents
    // times blob_scale where a line dropped straight down meets the terrain.
    void CreateShadow(ShadowManager* manager, SHADOW_TYPE type) override;
    // 1 wherever the segment hits the node's bounding sphere, with the hit point.
    int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit) override;

    // Loads (or finds) the master mesh of file as detail level 0. Load errors are logged
    // where they occur; the object then keeps what it had.
    void LoadMesh(const char* file);
    // Level 0 or 1; distance; a file, or an empty name to stop drawing from that distance.
    // Error 1 "invalid LOD level %d" for any other level.
    ERROR_CODE LoadLOD(int level, float distance, const char* file);
    // Scales the level-0 mesh (and so every object that shows it) and recomputes this
    // object's extents and node radius.
    void ScaleMesh(const VECTOR3& scale);
    // The mesh point's position; error 1 "cannot get meshpoint '%s', there is no mesh"
    // without a mesh. *out is the origin on any failure.
    ERROR_CODE GetMeshPoint(const char* name, VECTOR3* out) const;

    MasterMesh* GetMesh() const { return m_mesh; }
    MasterMesh* GetShadowMesh() const { return m_shadowMesh; }
    const std::vector<Material*>& Materials() const { return m_materials; }
    const LodRecord& Lod(int level) const { return m_lod[level]; }
    VECTOR4* GetExtents() { return &m_extents; }
    float BlobScale() const { return m_blobScale; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    // The level for the view distance, drawn group by group.
    void drawThisObject(Renderer* renderer) override;

private:
    ERROR_CODE wrongValues(const char* keyword) const;
    ERROR_CODE scaleMeshCommand(CommandTree* command);
    ERROR_CODE getMeshPointCommand(CommandTree* command);
    ERROR_CODE loadLodCommand(CommandTree* command);
    void lodMaterialCommand(CommandTree* command, bool copy);
    // Runs command's children on a material of mesh whose list is materials (see Material).
    void runOnMaterial(CommandTree* command, MasterMesh* mesh, std::vector<Material*>& materials, bool copy);
    void updateBounds();
    void castVolume(ShadowManager* manager, SceneNode* node);
    void castBlob(ShadowManager* manager, SceneNode* node);

    MasterMesh* m_mesh = nullptr;  // owned by the resource cache
    std::vector<Material*> m_materials;
    LodRecord m_lod[kLodLevels];
    MasterMesh* m_shadowMesh = nullptr;
    VECTOR4 m_extents{0.0f, 0.0f, 0.0f, 1.0f};
    float m_blobScale = 1.0f;
};
