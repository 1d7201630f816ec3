/*
 * Casts object shadows in one of two modes chosen by script commands, stencil volumes or blob
 * quads, and the setters keep only one of them on. Each frame Draw runs the active mode: objects
 * flagged HAS_SHADOW are asked to CreateShadow and are handed the manager, whose AddBlobShadow, or
 * BeginShadowVolume followed by AddShadowVolume, appends geometry to shared staging arrays. Blob
 * mode gathers every quad into one primitive info submitted to the transparent bucket. Stencil
 * mode turns each caster's silhouette into an extruded volume, submits it twice to the shadow
 * bucket to count into the stencil buffer, then submits a full-screen quad that darkens only the
 * counted pixels.
 */
#include "render/ShadowManager.h"

#include "core/Error.h"
#include "core/Log.h"
#include "platform/Window.h"
#include "render/LightRecord.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"
#include "world/Object.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

// Each blob is a quad of four vertices and six indices, so the arrays hold exactly kBlobCapacity
// blobs.
constexpr std::uint32_t kBlobVertices = ShadowManager::kBlobCapacity * 4;
constexpr std::uint32_t kBlobIndices = ShadowManager::kBlobCapacity * 6;
// Half-sizes this close to zero mark an object too flat in x or z to cast a blob.
constexpr float kFlatHalfSize = 1e-5f;

// Null when no RENDERER component is registered.
Renderer* RendererComponent() { return static_cast<Renderer*>(EngineServices::GetComponent(RENDERER)); }

bool IsCommand(const CommandTree* command, const char* keyword)
{
    // Case-sensitive exact match of the command name.
    return std::strcmp(command->Name(), keyword) == 0;
}

// A primitive info over vertices and indices, registered in the resource manager's list.
OwnedPrimitiveInfo MakeInfo(VertexArray* vertices, std::uint16_t* indices, std::uint32_t indexCount,
                            PRIMITIVE_TYPE type, std::uint32_t primitiveCount)
{
    OwnedPrimitiveInfo info = CreateOwnedPrimitiveInfo();
    info->vertexArray = vertices;
    info->indices = indices;
    info->indexCount = indexCount;
    info->primitiveType = type;
    info->primitiveCount = primitiveCount;
    return info;
}

std::unique_ptr<VertexArray> MakeVertices(const char* format, std::uint32_t requiredFlags, std::uint32_t count)
{
    std::unique_ptr<VertexArray> vertices;
    // Null when no array can be made for this format and these flags; otherwise it is allocated to
    // count vertices.
    if (CreateVertexArray(vertices, format, requiredFlags) != ERROR_NONE) return nullptr;
    vertices->Allocate(count);
    return vertices;
}

VECTOR3 PositionOf(VertexArray* vertices, std::uint32_t index)
{
    const float* p = vertices->GetPosition(index);
    return {p[0], p[1], p[2]};
}

// d * M for the direction (d, 0).
VECTOR3 TransformDirection(const MATRIX44& matrix, const VECTOR3& d)
{
    // Uses only the upper 3x3 part, so the matrix's translation row leaves a direction unchanged.
    return {d.x * matrix.m[0][0] + d.y * matrix.m[1][0] + d.z * matrix.m[2][0],
            d.x * matrix.m[0][1] + d.y * matrix.m[1][1] + d.z * matrix.m[2][1],
            d.x * matrix.m[0][2] + d.y * matrix.m[1][2] + d.z * matrix.m[2][2]};
}

} // namespace

ShadowManager::ShadowManager()
{
    // Registered by address, so script assignments to these properties write the members directly.
    addProperty("shadow_length", &m_shadowLength, PROPERTY_FLOAT, sizeof m_shadowLength);
    addProperty("shadow_opacity", &m_shadowOpacity, PROPERTY_FLOAT, sizeof m_shadowOpacity);
}

// The primitive infos leave the resource manager's list before their arrays go.
ShadowManager::~ShadowManager()
{
    m_volumes.clear();
    m_quadInfo.reset();
    m_blobInfo.reset();
}

// --- Commands -------------------------------------------------------------------------------

ERROR_CODE ShadowManager::executeCommandTree(CommandTree* command)
{
    // Only bare keywords, with no values and no assignment, are handled here; property assignments
    // and everything else go to the base component.
    if (command->ValueCount() == 0 && !command->IsAssignment()) {
        if (IsCommand(command, "UseStencilShadows")) {
            useStencilShadows();
            return ERROR_NONE;
        }
        if (IsCommand(command, "UseBlobShadows")) {
            useBlobShadows();
            return ERROR_NONE;
        }
        if (IsCommand(command, "BlobShadowMaterial")) {
            // Applies the nested commands to the blob material; before UseBlobShadows the material
            // is null and the block is ignored.
            if (m_blobMaterial != nullptr) m_blobMaterial->ExecuteCommandTrees(command->Children());
            return ERROR_NONE;
        }
    }
    return EngineComponent::executeCommandTree(command);
}

void ShadowManager::useStencilShadows()
{
    const Renderer* renderer = RendererComponent();
    if (renderer == nullptr || renderer->HasStencilBuffer() == 0) {
        // The refusal clears only the stencil flag, so blob mode, if it was on, stays on.
        m_stencil = 0;
        Vek::Log::Message(Vek::LOG_FORCED,
                          "SHADOWMANAGER cannot do stencil shadows (requires a renderer with a stencil buffer)\n");
        return;
    }
    m_stencil = 1;
    m_blob = 0;
    // The darkening quad exists only in stencil mode; WindowResized does nothing until it is made.
    createDarkeningQuad();
    // Volumes count into the stencil buffer: it must start each frame at zero.
    RendererComponent()->SetClearStencil(1);
}

void ShadowManager::useBlobShadows()
{
    m_blob = 1;
    m_stencil = 0;
    // The old info points into the arrays about to be replaced, so it goes first; each call also
    // makes a new material and allows one more try at loading the default texture.
    m_blobInfo.reset();
    m_blobVertices = MakeVertices("VERTEX3DC", VertexFlags::POSITION, kBlobVertices);
    m_blobIndices.assign(kBlobIndices, 0);
    m_blobInfo = MakeInfo(m_blobVertices.get(), m_blobIndices.data(), 0, PRIMITIVE_TRIANGLELIST, 0);
    m_blobVertexCount = 0;
    m_blobMaterial = Material::CreateMaterial();
    m_blobMaterial->renderFlags = RenderFlags::Z_READ | RenderFlags::ALPHABLEND;
    // With source factor ZERO and destination INVSRCCOLOR the frame becomes dest x (1 - source
    // colour): a source grey of 0.3 keeps 70% of what is behind the blob. Z_READ without Z writing
    // means blobs never hide later geometry.
    m_blobMaterial->sourceBlend = BlendModes::ZERO;
    m_blobMaterial->destinationBlend = BlendModes::INVSRCCOLOR;
    m_defaultTextureTried = false;
}

void ShadowManager::createDarkeningQuad()
{
    // Released before m_quadVertices is replaced, since the info points into it.
    m_quadInfo.reset();
    m_quadVertices = MakeVertices("VERTEX2D1", VertexFlags::SCREEN_POSITION, 4);
    constexpr float kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) m_quadVertices->SetTexCoord(i, 0, kTexCoords[i][0], kTexCoords[i][1]);
    m_quadInfo = MakeInfo(m_quadVertices.get(), m_quadIndices, 4, PRIMITIVE_TRIANGLESTRIP, 2);
    // A renderer may draw to a memory surface without a WINDOW: then the viewport's size.
    const auto* window = static_cast<const Window*>(EngineServices::GetComponent(WINDOW));
    const Renderer* renderer = RendererComponent();
    // Uses the window's size when it has a positive one, otherwise the renderer's display
    // settings; with neither, the positions stay as MakeVertices left them.
    if (window != nullptr && window->Width() > 0 && window->Height() > 0) {
        WindowResized(static_cast<int>(window->Width()), static_cast<int>(window->Height()));
    } else if (renderer != nullptr) {
        const DisplaySettings& display = renderer->GetDisplaySettings();
        WindowResized(static_cast<int>(display.width), static_cast<int>(display.height));
    }
}

void ShadowManager::WindowResized(int width, int height)
{
    if (m_quadVertices == nullptr) return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // A full-screen rectangle at the same depth 0.9 that ScreenQuad uses.
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (std::uint32_t i = 0; i < 4; ++i)
        m_quadVertices->SetTransformedPosition(i, VECTOR4(corners[i][0], corners[i][1], 0.9f, 1.0f));
}

// --- Drawing --------------------------------------------------------------------------------

void ShadowManager::Draw(Renderer* renderer)
{
    if (renderer == nullptr) return;
    // Both modes are checked, but the command handlers only ever switch one on at a time.
    if (m_stencil != 0) drawVolumes(renderer);
    if (m_blob != 0) drawBlobs(renderer);
}

void ShadowManager::drawBlobs(Renderer* renderer)
{
    // Counts start again every frame, so the blobs are rebuilt from this frame's draw list.
    m_blobVertexCount = 0;
    m_blobInfo->indexCount = 0;
    m_blobInfo->primitiveCount = 0;
    World* world = World::Get();
    if (world == nullptr) return;
    for (const Container<Object*>* node = world->DrawList().First(); node != nullptr; node = node->next) {
        Object* object = node->item;
        if (object != nullptr && object->HasFlag(HAS_SHADOW)) object->CreateShadow(this, SHADOW_BLOB);
    }
    // With no blobs, nothing is submitted and the default texture is not loaded.
    if (m_blobInfo->primitiveCount == 0) return;
    // The default texture is tried once per UseBlobShadows; a failed load is not retried, and a
    // texture set by script is never replaced.
    if (m_blobMaterial->layers[0].texture == nullptr && !m_defaultTextureTried) {
        m_defaultTextureTried = true;
        Texture* texture = nullptr;
        if (ResourceManager::LoadTexture(kDefaultBlobTexture, &texture, 0, 1) == ERROR_NONE)
            m_blobMaterial->layers[0].texture = texture;
    }
    // Identity world matrix, because AddBlobShadow has already placed the vertices in world space.
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44(1.0f));
    renderer->Submit(RENDERBUCKET_TRANSPARENT, m_blobInfo.get(), m_blobMaterial, kBlobSortKey);
}

void ShadowManager::AddBlobShadow(const MATRIX44& world, const VECTOR3& halfSize, const VECTOR3& ground, float shade)
{
    // Silently drops a blob once the arrays are full.
    if (m_blobVertices == nullptr || m_blobVertexCount + 4 > kBlobVertices) return;
    if (std::fabs(halfSize.x) <= kFlatHalfSize || std::fabs(halfSize.z) <= kFlatHalfSize) return;
    const Renderer* renderer = RendererComponent();
    // The shade becomes a grey vertex colour, clamped to 0..1 by the renderer; with no renderer
    // the colour is 0.
    const std::uint32_t color = renderer != nullptr ? renderer->ColorToVertexColor(shade, shade, shade, 1.0f) : 0;
    const float hx = halfSize.x;
    const float hz = halfSize.z;
    // The quad is laid in the object's local x-z plane around its origin, transformed by world,
    // then every corner's height is replaced by ground.y + kBlobLift, so it lies flat on the
    // ground whatever the object's rotation or height.
    const VECTOR3 corners[4] = {{-hx, 0.0f, hz}, {hx, 0.0f, hz}, {hx, 0.0f, -hz}, {-hx, 0.0f, -hz}};
    constexpr float kTexCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const std::uint32_t n = m_blobVertexCount;
    for (std::uint32_t i = 0; i < 4; ++i) {
        VECTOR3 position = world.TransformPoint(corners[i]);
        position.y = ground.y + kBlobLift;
        m_blobVertices->SetPosition(n + i, position);
        m_blobVertices->SetColor(n + i, color);
        m_blobVertices->SetTexCoord(n + i, 0, kTexCoords[i][0], kTexCoords[i][1]);
    }
    const std::uint32_t first = m_blobInfo->indexCount;
    // Two triangles per quad: for the second blob n is 4, giving 4, 5, 6, 4, 6, 7 written at
    // indices 6 to 11.
    const std::uint32_t quad[6] = {n, n + 1, n + 2, n, n + 2, n + 3};
    for (std::uint32_t i = 0; i < 6; ++i) m_blobIndices[first + i] = static_cast<std::uint16_t>(quad[i]);
    m_blobInfo->indexCount += 6;
    m_blobInfo->primitiveCount += 2;
    m_blobVertexCount += 4;
}

// --- Shadow volumes -------------------------------------------------------------------------

void ShadowManager::BeginShadowVolume(const LightRecord& light, const MATRIX44& world)
{
    // Starts a new caster: staging and the overflow flag are cleared, and the world matrix is kept
    // for drawing the volume later.
    m_objectTransform = world;
    m_stagedPositions.clear();
    m_stagedIndices.clear();
    m_volumeOverflow = false;
    m_lightVector = {0.0f, -1.0f, 0.0f};
    MATRIX44 inverse;
    // A directional light's direction is taken into object space with the inverse world matrix, so
    // facing tests and extrusion work on the untransformed vertex positions; other lights, or a
    // world matrix without an inverse, use straight down.
    if (light.type == LIGHT_DIRECTIONAL && AffineInverse(world, &inverse)) m_lightVector = TransformDirection(inverse, light.direction);
}

// Edges of triangles facing the light toggle in a set keyed on the unordered pair: an edge
// two facing triangles share cancels, and what is left is the silhouette.
void ShadowManager::AddShadowVolume(VertexArray* vertices, const std::uint16_t* indices, std::uint32_t firstIndex,
                                    std::uint32_t primitiveCount)
{
    // Once a caster has overflowed, its further pieces are ignored until the next
    // BeginShadowVolume or caster.
    if (vertices == nullptr || indices == nullptr || m_volumeOverflow) return;
    // The edge set is per call, so silhouettes of separate pieces are never merged into one.
    m_edges.Clear();
    const std::uint32_t count = vertices->Count();
    for (std::uint32_t k = 0; k < primitiveCount; ++k) {
        // Reads a triangle list: three indices per primitive, starting at firstIndex.
        const std::uint16_t* t = indices + firstIndex + 3 * std::size_t{k};
        // Triangles that index past the vertex array are skipped.
        if (t[0] >= count || t[1] >= count || t[2] >= count) continue;
        const VECTOR3 p0 = PositionOf(vertices, t[0]);
        const VECTOR3 p1 = PositionOf(vertices, t[1]);
        const VECTOR3 p2 = PositionOf(vertices, t[2]);
        // The face normal from two edge vectors is compared with the light vector; only triangles
        // with a negative dot are skipped, so a degenerate triangle with a zero normal still takes
        // part.
        if (Dot(Cross(p1 - p0, p2 - p1), m_lightVector) < 0.0f) continue;
        m_edges.Toggle(t[0], t[1]);
        m_edges.Toggle(t[1], t[2]);
        m_edges.Toggle(t[2], t[0]);
    }
    const std::vector<SilhouetteEdges::Edge>& silhouette = m_edges.Edges();
    // The whole silhouette is checked before anything is written, so an oversized piece leaves no
    // partial volume behind.
    if (m_stagedPositions.size() + 4 * silhouette.size() > kVolumeVertices) {
        m_volumeOverflow = true;
        return;
    }
    // Far edges are pushed m_shadowLength along the light vector, in object space.
    const VECTOR3 extrusion = m_lightVector * m_shadowLength;
    for (const SilhouetteEdges::Edge& edge : silhouette) {
        const VECTOR3 a = PositionOf(vertices, edge.a);
        const VECTOR3 b = PositionOf(vertices, edge.b);
        const auto n = static_cast<std::uint16_t>(m_stagedPositions.size());
        // Each silhouette edge becomes a quad a, b, a+e, b+e drawn as triangles (n, n+1, n+2) and
        // (n+1, n+3, n+2): the first edge gives 0, 1, 2, 1, 3, 2.
        m_stagedPositions.insert(m_stagedPositions.end(), {a, b, a + extrusion, b + extrusion});
        m_stagedIndices.insert(m_stagedIndices.end(), {n, static_cast<std::uint16_t>(n + 1), static_cast<std::uint16_t>(n + 2),
                                                       static_cast<std::uint16_t>(n + 1), static_cast<std::uint16_t>(n + 3),
                                                       static_cast<std::uint16_t>(n + 2)});
    }
}

// --- Stencil part ---------------------------------------------------------------------------

void ShadowManager::drawVolumes(Renderer* renderer)
{
    World* world = World::Get();
    if (world == nullptr) return;
    LinkedList<Object*> casters;
    // With no shadow casters in view, nothing is drawn and no render state is touched.
    if (world->GetObjectsInFrustum(&casters, HAS_SHADOW, 0, m_shadowLength) == 0) return;
    // Stage 0 loses its texture so the volumes are drawn untextured.
    renderer->SetTexture(nullptr, 0);
    renderer->SetColorOp(0, TextureOps::MOD, 1);
    renderer->SetColorOp(0, TextureOps::DISABLE, 1);
    std::size_t used = 0;
    for (const Container<Object*>* node = casters.First(); node != nullptr; node = node->next) {
        // Cleared per caster as well, so an object that never calls BeginShadowVolume does not
        // reuse the previous caster's geometry.
        m_stagedPositions.clear();
        m_stagedIndices.clear();
        m_volumeOverflow = false;
        node->item->CreateShadow(this, SHADOW_STENCIL);
        if (m_volumeOverflow) {
            // Reported once for the manager's lifetime, however many objects overflow.
            if (!m_reportedOverflow)
                Vek::Log::Message(Vek::LOG_FORCED, "SHADOWMANAGER: a shadow volume does not fit, the object casts none\n");
            m_reportedOverflow = true;
            continue;
        }
        if (m_stagedIndices.empty()) continue;
        PrimitiveInfo* volume = stageVolume(used++);
        // The state is set before each Submit so the volume is drawn with this caster's transform
        // and these modes.
        renderer->SetTransform(TRANSFORM_WORLD, m_objectTransform);
        renderer->SetRenderFlags(RenderFlags::Z_READ | RenderFlags::ALPHABLEND | RenderFlags::STENCIL);
        // ZERO and ONE leave the colour unchanged, so the volumes only count into the stencil
        // buffer: faces culled normally increment, and the reverse-culled faces decrement, so only
        // pixels inside a volume keep a count.
        renderer->SetBlendModes(BlendModes::ZERO, BlendModes::ONE);
        renderer->SetStencilMode(STENCIL_INCREMENT);
        renderer->Submit(RENDERBUCKET_SHADOW, volume, nullptr, 0.0f);
        renderer->SetRenderFlags(RenderFlags::Z_READ | RenderFlags::ALPHABLEND | RenderFlags::STENCIL |
                                 RenderFlags::REVERSE_CULL);
        renderer->SetStencilMode(STENCIL_DECREMENT);
        renderer->Submit(RENDERBUCKET_SHADOW, volume, nullptr, 0.0f);
    }
    // With no volume drawn, no darkening quad is drawn either.
    if (used == 0) return;
    renderer->SetRenderFlags(RenderFlags::ALPHABLEND | RenderFlags::STENCIL);
    renderer->SetBlendModes(BlendModes::SRCALPHA, BlendModes::INVSRCALPHA);
    // Black with the shadow opacity as alpha, blended source-alpha over the frame; without Z_READ
    // the depth buffer cannot hide the quad, and STENCIL_TEST limits it to the counted pixels.
    const std::uint32_t shade = renderer->ColorToVertexColor(0.0f, 0.0f, 0.0f, m_shadowOpacity);
    for (std::uint32_t i = 0; i < 4; ++i) m_quadVertices->SetColor(i, shade);
    renderer->SetStencilMode(STENCIL_TEST);
    renderer->Submit(RENDERBUCKET_SHADOW, m_quadInfo.get(), nullptr, -1.0f);
}

// The object's volume in a pool entry of its own, which lives until the shadow bucket is
// drawn: entries are refilled only in the next frame.
PrimitiveInfo* ShadowManager::stageVolume(std::size_t slot)
{
    // Slots are requested in order from 0, so the pool grows by at most one entry, and only when
    // every existing entry is already in use this frame.
    if (slot == m_volumes.size()) {
        auto volume = std::make_unique<Volume>();
        volume->vertices = MakeVertices("VERTEX3D1", VertexFlags::POSITION, 0);
        volume->info = MakeInfo(volume->vertices.get(), nullptr, 0, PRIMITIVE_TRIANGLELIST, 0);
        m_volumes.push_back(std::move(volume));
    }
    Volume& volume = *m_volumes[slot];
    // The vertex array is reallocated to exactly this caster's vertex count.
    volume.vertices->Allocate(static_cast<std::uint32_t>(m_stagedPositions.size()));
    for (std::uint32_t i = 0; i < m_stagedPositions.size(); ++i) volume.vertices->SetPosition(i, m_stagedPositions[i]);
    // The indices are copied into the entry, so the staging arrays can be reused for the next
    // caster while this one waits in the bucket.
    volume.indices = m_stagedIndices;
    volume.info->indices = volume.indices.data();
    volume.info->indexCount = static_cast<std::uint32_t>(volume.indices.size());
    // A triangle list: five silhouette edges give 20 vertices and 30 indices, so 10 triangles.
    volume.info->primitiveCount = volume.info->indexCount / 3;
    return volume.info.get();
}
