/*
 * Implements the world object that shows a resource-cached master mesh through its own list of
 * material pointers, plus two level-of-detail records. Activate resets the state and registers
 * blob_scale; LoadMesh and LoadLOD fill the meshes and their material lists from the resource
 * manager; drawThisObject picks a mesh and list from the view distance; and executeCommandTree
 * dispatches script commands by keyword and value count, falling back to Object. Lists start as
 * the master's pointers, and copy commands replace one entry with a clone, which Clone clones
 * again for the new object. The shadow mesh is whichever mesh was loaded last.
 */
#include "assets/MeshObject.h"

#include "assets/MasterMesh.h"
#include "core/Error.h"
#include "core/Matrix44.h"
#include "core/Profiler.h"
#include "core/TextBuffer.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "render/ShadowManager.h"
#include "script/CommandTree.h"
#include "script/HostVariables.h"
#include "script/ResourceCache.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>
#include "terrain/TerrainObject.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <algorithm>

namespace {

// A null value never matches, so callers can pass Value results unchecked.
bool IsKind(const VALUE* value, VALUE_KIND kind) { return value != nullptr && value->kind == kind; }

MasterMesh* LoadMaster(const char* file)
{
    MasterMesh* mesh = nullptr;
    // Null on any load error; the mesh stays owned by the resource cache.
    return ResourceManager::LoadMesh(file, &mesh) == ERROR_NONE ? mesh : nullptr;
}

bool IsMasterMaterial(const MasterMesh* mesh, const Material* material)
{
    const std::vector<Material*>& shared = mesh->Materials();
    // Matches by pointer identity, not by name.
    return std::find(shared.begin(), shared.end(), material) != shared.end();
}

// The list with every private copy (a material the mesh does not share) copied again.
std::vector<Material*> CopyPrivateMaterials(const MasterMesh* mesh, const std::vector<Material*>& materials)
{
    std::vector<Material*> copies = materials;
    // With no mesh every pointer is kept as it is.
    if (mesh == nullptr) return copies;
    for (Material*& material : copies) {
        if (material != nullptr && !IsMasterMaterial(mesh, material)) material = Material::CloneMaterial(material);
    }
    return copies;
}

} // namespace

ObjectTypeInfo MeshObject::s_typeInfo{"MeshObject", &MeshObject::Create, &IdentifyNever, 0, 0};

Object* MeshObject::Create() { return new MeshObject(); }

// --- Life cycle -----------------------------------------------------------------------------

void MeshObject::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    m_mesh = nullptr;
    m_materials.clear();
    // Each record gets distance kNoDistance and no mesh, so it never applies until LoadLOD sets
    // it.
    for (LodRecord& record : m_lod) record = LodRecord{};
    m_shadowMesh = nullptr;
    m_extents = {0.0f, 0.0f, 0.0f, 1.0f};
    SetFlag(VISIBLE, 1);
    SetFlag(REQUIRES_LIGHTING, 1);
    SetFlag(COLLIDABLE, 1);
    m_blobScale = 1.0f;
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_SPHERE);
    // The property points at the member, so script writes reach m_blobScale directly.
    addProperty("blob_scale", &m_blobScale, PROPERTY_FLOAT, sizeof m_blobScale);
}

void MeshObject::Clone(Object* source)
{
    Object::Clone(source);
    // A source of another type gets only the base clone.
    if (source == nullptr || source->GetTypeInfo() != GetTypeInfo()) return;
    const auto& other = *static_cast<const MeshObject*>(source);
    m_mesh = other.m_mesh;
    // Private copies are cloned again so the two objects never share a private material; shared
    // master materials stay shared.
    m_materials = CopyPrivateMaterials(other.m_mesh, other.m_materials);
    for (int level = 0; level < kLodLevels; ++level) {
        m_lod[level] = other.m_lod[level];
        m_lod[level].materials = CopyPrivateMaterials(other.m_lod[level].mesh, other.m_lod[level].materials);
    }
    m_shadowMesh = other.m_shadowMesh;
    m_extents = other.m_extents;
    m_blobScale = other.m_blobScale;
    SceneNode* node = GetSceneNode();
    SceneNode* otherNode = other.GetSceneNode();
    if (node == nullptr) return;
    node->SetRadius(m_extents.w);
    // The clip distance is taken from the source's node, since LoadLOD may have set it there.
    if (otherNode != nullptr) node->GetBoundingVolume().SetClipDistance(otherNode->GetBoundingVolume().ClipDistance());
}

void MeshObject::CreateShadow(ShadowManager* manager, SHADOW_TYPE type)
{
    SceneNode* node = GetSceneNode();
    if (manager == nullptr || node == nullptr) return;
    // Any type other than stencil casts a blob.
    if (type == SHADOW_STENCIL) castVolume(manager, node);
    else castBlob(manager, node);
}

void MeshObject::castVolume(ShadowManager* manager, SceneNode* node)
{
    World* world = GetWorld();
    if (m_shadowMesh == nullptr || world == nullptr) return;
    const Environment* environment = world->GetEnvironment();
    // Without a light there is no volume; only light 0 is used.
    if (environment->LightCount() == 0) return;
    manager->BeginShadowVolume(environment->Light(0)->Record(), node->GetWorldTransform());
    m_shadowMesh->AddShadows(manager);
}

// A blob where a line dropped straight down meets the terrain. With no terrain type in the
// world its type bit is 0, which a line test reads as any type: then no blob at all.
void MeshObject::castBlob(ShadowManager* manager, SceneNode* node)
{
    World* world = GetWorld();
    const unsigned long terrainBit = TerrainObject::GetBitCode();
    // Blobs are cast only while the view distance is below 75 radii, e.g. to 150 units for radius
    // 2; the negated test also skips a NaN.
    if (world == nullptr || terrainBit == 0 || !(m_extents.w * kBlobRangeFactor > GetViewDistance())) return;
    CollisionTestInfo test;
    test.start = node->GetWorldPosition();
    test.end = test.start - VECTOR3(0.0f, kBlobDropLength, 0.0f);
    test.typeMask = terrainBit;
    // The object's own geometry is excluded from the line test.
    test.ignore1 = this;
    CollisionInfo hit;
    if (world->TestLine(test, &hit) == 0) return;
    // The blob's half size is the extents scaled by blob_scale.
    const VECTOR3 halfSize = m_extents.XYZ() * m_blobScale;
    manager->AddBlobShadow(node->GetWorldTransform(), halfSize, hit.point, 1.0f);
}

int MeshObject::TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit)
{
    SceneNode* node = GetSceneNode();
    // Without a scene node there is no hit.
    return node != nullptr ? node->ObjectNode()->GetBoundingVolume().LineHit(start, end, hit) : 0;
}

// --- Meshes ---------------------------------------------------------------------------------

void MeshObject::updateBounds()
{
    // Needs m_mesh set; both callers ensure that.
    m_mesh->GetBounds({0.0f, 0.0f, 0.0f}, &m_extents);
    if (SceneNode* node = GetSceneNode()) node->SetRadius(m_extents.w);
}

void MeshObject::LoadMesh(const char* file)
{
    MasterMesh* mesh = LoadMaster(file);
    if (mesh == nullptr) return;
    m_mesh = mesh;
    // Level 0 becomes the shadow mesh; a later LoadLOD replaces it.
    m_shadowMesh = mesh;
    m_materials.clear();
    // The list is reset to the master's pointers, dropping any private copies this object held.
    mesh->CopyMaterialPointers(m_materials);
    updateBounds();
}

ERROR_CODE MeshObject::LoadLOD(int level, float distance, const char* file)
{
    if (level < 0 || level >= kLodLevels) return BaseError(ERROR_FAILED, "invalid LOD level %d", level);
    LodRecord& record = m_lod[level];
    // The distance is stored before the load, so it is kept even when the load then fails.
    record.distance = distance;
    // An empty or null name marks the level as not drawn and also makes the distance the node's
    // clip distance.
    if (OrEmpty(file)[0] == '\0') {
        record.hasMesh = 0;
        if (SceneNode* node = GetSceneNode()) node->GetBoundingVolume().SetClipDistance(distance);
        return ERROR_NONE;
    }
    MasterMesh* mesh = LoadMaster(file);
    // A failed load returns success, leaving the record's earlier mesh and flag with the new
    // distance.
    if (mesh == nullptr) return ERROR_NONE;
    record.mesh = mesh;
    record.hasMesh = 1;
    record.materials.clear();
    mesh->CopyMaterialPointers(record.materials);
    // The shadow mesh follows the last level loaded.
    m_shadowMesh = mesh;
    return ERROR_NONE;
}

void MeshObject::ScaleMesh(const VECTOR3& scale)
{
    if (m_mesh == nullptr) return;
    // A pure scale matrix; transforming the shared master changes every object showing it, but
    // only this object's bounds are refreshed.
    MATRIX44 matrix(1.0f);
    matrix.m[0][0] = scale.x;
    matrix.m[1][1] = scale.y;
    matrix.m[2][2] = scale.z;
    m_mesh->Transform(matrix);
    updateBounds();
}

ERROR_CODE MeshObject::GetMeshPoint(const char* name, VECTOR3* out) const
{
    *out = {0.0f, 0.0f, 0.0f};
    if (m_mesh == nullptr) return BaseError(ERROR_FAILED, "cannot get meshpoint '%s', there is no mesh", OrEmpty(name));
    m_mesh->FindMeshPoint(name, out);
    return ERROR_NONE;
}

// --- Drawing --------------------------------------------------------------------------------

void MeshObject::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, "MeshObject");
    if (m_mesh == nullptr || renderer == nullptr) return;
    if (SceneNode* node = GetSceneNode()) renderer->SetTransform(TRANSFORM_WORLD, node->GetWorldTransform());
    const float distance = GetViewDistance();
    const MasterMesh* mesh = m_mesh;
    const std::vector<Material*>* materials = &m_materials;
    bool drawing = true;
    // Level 1 applies only past level 0's distance: with level 0 at 50 and level 1 at 200, view
    // 100 draws level 0's mesh and view 300 level 1's.
    float reference = -kNoDistance;
    const LodRecord& nearer = m_lod[0];
    if (nearer.distance > -kNoDistance && nearer.distance < distance) {
        reference = nearer.distance;
        if (nearer.hasMesh != 0) {
            mesh = nearer.mesh;
            materials = &nearer.materials;
        } else {
            // Not drawn from here on; a farther level with a mesh only changes which mesh is
            // skipped.
            drawing = false;
        }
    }
    const LodRecord& farther = m_lod[1];
    if (farther.distance < distance && reference < farther.distance) {
        // A farther level without a mesh hides the object.
        if (farther.hasMesh == 0) return;
        mesh = farther.mesh;
        materials = &farther.materials;
    }
    if (drawing) mesh->Draw(renderer, *materials, renderBucketType(), distance, Age());
}

// --- Materials ------------------------------------------------------------------------------

void MeshObject::runOnMaterial(CommandTree* command, MasterMesh* mesh, std::vector<Material*>& materials, bool copy)
{
    if (mesh == nullptr) return;
    // The material name, if any, is the last value, so LOD commands can put the level first.
    const VALUE* nameValue = command->Value(command->ValueCount() - 1);
    Material** entry = nullptr;
    Material* master = nullptr;
    if (IsKind(nameValue, VALUE_STRING)) {
        char name[sizeof(Material::name)];
        CopyText(name, nameValue->text);
        // Searches the list from the back, matching names with SameResourceName.
        for (auto it = materials.rbegin(); it != materials.rend() && entry == nullptr; ++it) {
            if (*it != nullptr && SameResourceName((*it)->name, name)) entry = &*it;
        }
        master = mesh->FindMaterial(name, 0);
    } else {
        // With no name, the first entry and the mesh's default material are used.
        if (!materials.empty()) entry = &materials.front();
        master = mesh->DefaultMaterial();
    }
    // Does nothing unless the list entry and the master material both exist.
    if (entry == nullptr || *entry == nullptr || master == nullptr) return;
    Material* target = master;
    // An entry that differs from the master is already a private copy and is edited again.
    if (copy && *entry != master) {
        target = *entry;
    } else if (copy) {
        // The first copy command clones the master into the entry. Without copy the master itself
        // is edited, even when this object holds a private copy.
        target = Material::CloneMaterial(master);
        *entry = target;
    }
    target->ExecuteCommandTrees(command->Children());
}

void MeshObject::lodMaterialCommand(CommandTree* command, bool copy)
{
    const VALUE* level = command->Value(0);
    // The level must be an int within range; other values are silently ignored.
    if (!IsKind(level, VALUE_INT) || level->intValue < 0 || level->intValue >= kLodLevels) return;
    LodRecord& record = m_lod[level->intValue];
    if (record.hasMesh == 0) return;
    runOnMaterial(command, record.mesh, record.materials, copy);
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE MeshObject::wrongValues(const char* keyword) const
{
    return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), keyword);
}

ERROR_CODE MeshObject::scaleMeshCommand(CommandTree* command)
{
    const VALUE* value = command->Value(0);
    // A vector scales per axis; a float scales all three axes equally.
    if (IsKind(value, VALUE_VECTOR)) ScaleMesh(value->vector.XYZ());
    else if (IsKind(value, VALUE_FLOAT)) ScaleMesh(VECTOR3(value->floatValue));
    else return wrongValues("ScaleMesh");
    return ERROR_NONE;
}

ERROR_CODE MeshObject::getMeshPointCommand(CommandTree* command)
{
    VECTOR3 position;
    // executeCommandTree has already checked both value kinds before calling.
    const ERROR_CODE result = GetMeshPoint(command->Value(0)->text, &position);
    // The variable is written even on failure, then with the origin.
    if (VALUE* variable = LookUpHostVariable(command->Value(1)->intValue)) variable->SetVector(VECTOR4(position, 1.0f));
    return result;
}

ERROR_CODE MeshObject::loadLodCommand(CommandTree* command)
{
    const VALUE* level = command->Value(0);
    const VALUE* distance = command->Value(1);
    const VALUE* file = command->Value(2);
    if (!IsKind(level, VALUE_INT) || !IsKind(distance, VALUE_FLOAT) || !IsKind(file, VALUE_STRING))
        return wrongValues("LoadLOD");
    return LoadLOD(level->intValue, distance->floatValue, file->text);
}

ERROR_CODE MeshObject::executeCommandTree(CommandTree* command)
{
    // Assignments always go to the base class.
    if (command->IsAssignment()) return Object::executeCommandTree(command);
    const int count = command->ValueCount();
    const VALUE* first = command->Value(0);
    // LoadMesh with one value of the wrong kind is an error rather than falling through.
    if (Is(command, "LoadMesh") && count == 1) {
        if (!IsKind(first, VALUE_STRING)) return wrongValues("LoadMesh");
        LoadMesh(first->text);
        return ERROR_NONE;
    }
    const bool named = count == 1 && IsKind(first, VALUE_STRING);
    // Takes no value (the default material) or one string (a named one).
    if ((count == 0 || named) && (Is(command, "Material") || Is(command, "MaterialCopy"))) {
        runOnMaterial(command, m_mesh, m_materials, Is(command, "MaterialCopy"));
        return ERROR_NONE;
    }
    if (Is(command, "ScaleMesh") && count == 1) return scaleMeshCommand(command);
    // One value is just the level; a second one is the material name.
    if ((count == 1 || count == 2) && (Is(command, "LODMaterial") || Is(command, "LODMaterialCopy"))) {
        lodMaterialCommand(command, Is(command, "LODMaterialCopy"));
        return ERROR_NONE;
    }
    if (Is(command, "GetMeshPoint") && count == 2 && IsKind(first, VALUE_STRING) && IsKind(command->Value(1), VALUE_INT))
        return getMeshPointCommand(command);
    if (Is(command, "LoadLOD") && count == 3) return loadLodCommand(command);
    // Unknown keywords and wrong value counts fall through to the base class.
    return Object::executeCommandTree(command);
}
