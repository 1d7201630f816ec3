#pragma once

#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "render/PrimitiveInfo.h"
#include "render/SilhouetteEdges.h"
#include "script/EngineComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;
class Renderer;
class VertexArray;
struct LightRecord;

// How an object is asked to cast its shadow (Object::CreateShadow).
enum SHADOW_TYPE : int {
    SHADOW_BLOB = 0,
    SHADOW_STENCIL = 1,
};

// The SHADOWMANAGER component ("ShadowManager"): gives objects flagged HAS_SHADOW a shadow,
// either a darkening blob laid on the ground beneath each drawn object (UseBlobShadows) or a
// stencil shadow volume (UseStencilShadows); the two exclude each other. The manager owns the
// geometry; the objects fill it through AddBlobShadow and the shadow-volume calls while their
// CreateShadow runs.
// - Script properties: shadow_length (float, 100), shadow_opacity (float, 0.5).
// - Commands: UseStencilShadows, UseBlobShadows, BlobShadowMaterial { material block }.
// - Limits: 100 blobs a frame; a blob that does not fit is skipped. A volume holds at most
//   15000 vertices; an object whose silhouette needs more casts none that frame (logged once).
// - Each object's volume has its own primitive info, alive until the shadow bucket is drawn.
// - A new blob material without a texture gets kDefaultBlobTexture from the content
//   directory (content/samples ships one).
class ShadowManager final : public EngineComponent {
public:
    static constexpr std::uint32_t kBlobCapacity = 100;
    static constexpr std::uint32_t kVolumeVertices = 15000;
    static constexpr std::uint32_t kVolumeIndices = 15000;
    static constexpr float kBlobLift = 0.025f;
    static constexpr float kBlobSortKey = 1e38f;
    static constexpr const char* kDefaultBlobTexture = "blob_shadow.bmp";

    ShadowManager();
    ~ShadowManager() override;

    const char* ClassName() const override { return "ShadowManager"; }
    EngineComponentType ComponentType() const override { return SHADOWMANAGER; }
    void Draw(Renderer* renderer) override;
    void WindowResized(int width, int height) override;

    // Appends one blob: the object-space square of halfSize's x and z, placed by world, laid
    // kBlobLift above ground.y, coloured shade. Nothing for a flat half-size or a full frame.
    void AddBlobShadow(const MATRIX44& world, const VECTOR3& halfSize, const VECTOR3& ground, float shade);
    // Starts the volume of an object placed by world, lit by light.
    void BeginShadowVolume(const LightRecord& light, const MATRIX44& world);
    // Extrudes the silhouette of primitiveCount triangles from indices[firstIndex] on.
    void AddShadowVolume(VertexArray* vertices, const std::uint16_t* indices, std::uint32_t firstIndex,
                         std::uint32_t primitiveCount);

    bool UsesStencil() const { return m_stencil != 0; }
    bool UsesBlobs() const { return m_blob != 0; }
    float ShadowLength() const { return m_shadowLength; }
    float ShadowOpacity() const { return m_shadowOpacity; }
    const PrimitiveInfo* BlobGeometry() const { return m_blobInfo.get(); }
    Material* BlobMaterial() const { return m_blobMaterial; }
    const PrimitiveInfo* DarkeningQuad() const { return m_quadInfo.get(); }
    std::size_t VolumePoolSize() const { return m_volumes.size(); }
    // The volume the current object has built so far.
    std::size_t StagedIndexCount() const { return m_stagedIndices.size(); }
    bool VolumeOverflowed() const { return m_volumeOverflow; }
    std::uint32_t BlobCount() const { return m_blobVertexCount / 4; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void useStencilShadows();
    void useBlobShadows();
    void drawBlobs(Renderer* renderer);
    // One object's volume, kept until the shadow bucket has been drawn.
    struct Volume {
        std::unique_ptr<VertexArray> vertices;
        std::vector<std::uint16_t> indices;
        OwnedPrimitiveInfo info;
    };
    void drawVolumes(Renderer* renderer);
    PrimitiveInfo* stageVolume(std::size_t slot);
    void createDarkeningQuad();

    int m_stencil = 0;
    float m_shadowLength = 100.0f;
    VECTOR3 m_lightVector{0.0f, -1.0f, 0.0f};
    MATRIX44 m_objectTransform{1.0f};
    float m_shadowOpacity = 0.5f;
    int m_blob = 0;

    std::vector<VECTOR3> m_stagedPositions;  // the current object's volume
    std::vector<std::uint16_t> m_stagedIndices;
    bool m_volumeOverflow = false;
    bool m_reportedOverflow = false;
    SilhouetteEdges m_edges;
    std::vector<std::unique_ptr<Volume>> m_volumes;
    std::unique_ptr<VertexArray> m_quadVertices;
    std::uint16_t m_quadIndices[4] = {3, 0, 2, 1};
    OwnedPrimitiveInfo m_quadInfo;

    std::unique_ptr<VertexArray> m_blobVertices;
    std::vector<std::uint16_t> m_blobIndices;
    OwnedPrimitiveInfo m_blobInfo;
    std::uint32_t m_blobVertexCount = 0;
    Material* m_blobMaterial = nullptr;  // owned by the material pool
    bool m_defaultTextureTried = false;
};
