#include "render/ShadowManager.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/VekEngine.h"
#include "platform/Window.h"
#include "render/LightRecord.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"
#include "world/Object.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kBlobVertices = ShadowManager::kBlobCapacity * 4;
constexpr std::uint32_t kBlobIndices = ShadowManager::kBlobCapacity * 6;
constexpr float kFlatHalfSize = 1e-5f;

Renderer* RendererComponent() { return static_cast<Renderer*>(VekEngine::GetComponent(RENDERER)); }

bool IsCommand(const CommandTree* command, const char* keyword)
{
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
    if (CreateVertexArray(vertices, format, requiredFlags) != ERROR_NONE) return nullptr;
    vertices->Allocate(count);
    return vertices;
}

// d * M for the direction (d, 0).
VECTOR3 TransformDirection(const MATRIX44& matrix, const VECTOR3& d)
{
    return {d.x * matrix.m[0][0] + d.y * matrix.m[1][0] + d.z * matrix.m[2][0],
            d.x * matrix.m[0][1] + d.y * matrix.m[1][1] + d.z * matrix.m[2][1],
            d.x * matrix.m[0][2] + d.y * matrix.m[1][2] + d.z * matrix.m[2][2]};
}

} // namespace

ShadowManager::ShadowManager()
{
    addProperty("shadow_length", &m_shadowLength, PROPERTY_FLOAT, sizeof m_shadowLength);
    addProperty("shadow_opacity", &m_shadowOpacity, PROPERTY_FLOAT, sizeof m_shadowOpacity);
}

// The primitive infos leave the resource manager's list before their arrays go.
ShadowManager::~ShadowManager()
{
    m_volumeInfo.reset();
    m_quadInfo.reset();
    m_blobInfo.reset();
}

// --- Commands -------------------------------------------------------------------------------

ERROR_CODE ShadowManager::executeCommandTree(CommandTree* command)
{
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
        m_stencil = 0;
        Vek::Log::Message(Vek::LOG_FORCED,
                          "SHADOWMANAGER cannot do stencil shadows (requires a renderer with a stencil buffer)\n");
        return;
    }
    m_stencil = 1;
    m_blob = 0;
    createVolume();
    createDarkeningQuad();
}

void ShadowManager::useBlobShadows()
{
    m_blob = 1;
    m_stencil = 0;
    m_blobInfo.reset();
    m_blobVertices = MakeVertices("VERTEX3DC", VertexFlags::POSITION, kBlobVertices);
    m_blobIndices.assign(kBlobIndices, 0);
    m_blobInfo = MakeInfo(m_blobVertices.get(), m_blobIndices.data(), 0, PRIMITIVE_TRIANGLELIST, 0);
    m_blobVertexCount = 0;
    m_blobMaterial = Material::CreateMaterial();
    m_blobMaterial->renderFlags = RenderFlags::Z_READ | RenderFlags::ALPHABLEND;
    m_blobMaterial->sourceBlend = BlendModes::ZERO;
    m_blobMaterial->destinationBlend = BlendModes::INVSRCCOLOR;
    m_defaultTextureTried = false;
}

void ShadowManager::createVolume()
{
    m_volumeInfo.reset();
    m_volumeVertices = MakeVertices("VERTEX3D1", VertexFlags::POSITION, kVolumeVertices);
    m_volumeIndices.assign(kVolumeIndices, 0);
    m_volumeInfo = MakeInfo(m_volumeVertices.get(), m_volumeIndices.data(), 0, PRIMITIVE_TRIANGLELIST, 0);
}

void ShadowManager::createDarkeningQuad()
{
    m_quadInfo.reset();
    m_quadVertices = MakeVertices("VERTEX2D1", VertexFlags::SCREEN_POSITION, 4);
    constexpr float kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) m_quadVertices->SetTexCoord(i, 0, kTexCoords[i][0], kTexCoords[i][1]);
    m_quadInfo = MakeInfo(m_quadVertices.get(), m_quadIndices, 4, PRIMITIVE_TRIANGLESTRIP, 2);
    // A renderer may draw to a memory surface without a WINDOW: then the viewport's size.
    const auto* window = static_cast<const Window*>(VekEngine::GetComponent(WINDOW));
    const Renderer* renderer = RendererComponent();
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
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (std::uint32_t i = 0; i < 4; ++i)
        m_quadVertices->SetTransformedPosition(i, VECTOR4(corners[i][0], corners[i][1], 0.9f, 1.0f));
}

// --- Drawing --------------------------------------------------------------------------------

void ShadowManager::Draw(Renderer* renderer)
{
    if (renderer == nullptr) return;
    if (m_blob != 0) drawBlobs(renderer);
}

void ShadowManager::drawBlobs(Renderer* renderer)
{
    m_blobVertexCount = 0;
    m_blobInfo->indexCount = 0;
    m_blobInfo->primitiveCount = 0;
    World* world = World::Get();
    if (world == nullptr) return;
    for (const Container<Object*>* node = world->DrawList().First(); node != nullptr; node = node->next) {
        Object* object = node->item;
        if (object != nullptr && object->HasFlag(HAS_SHADOW)) object->CreateShadow(this, SHADOW_BLOB);
    }
    if (m_blobInfo->primitiveCount == 0) return;
    if (m_blobMaterial->layers[0].texture == nullptr && !m_defaultTextureTried) {
        m_defaultTextureTried = true;
        Texture* texture = nullptr;
        if (ResourceManager::LoadTexture(kDefaultBlobTexture, &texture, 0, 1) == ERROR_NONE)
            m_blobMaterial->layers[0].texture = texture;
    }
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44(1.0f));
    renderer->Submit(RENDERBUCKET_TRANSPARENT, m_blobInfo.get(), m_blobMaterial, kBlobSortKey);
}

void ShadowManager::AddBlobShadow(const MATRIX44& world, const VECTOR3& halfSize, const VECTOR3& ground, float shade)
{
    if (m_blobVertices == nullptr || m_blobVertexCount + 4 > kBlobVertices) return;
    if (std::fabs(halfSize.x) <= kFlatHalfSize || std::fabs(halfSize.z) <= kFlatHalfSize) return;
    const Renderer* renderer = RendererComponent();
    const std::uint32_t color = renderer != nullptr ? renderer->ColorToVertexColor(shade, shade, shade, 1.0f) : 0;
    const float hx = halfSize.x;
    const float hz = halfSize.z;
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
    const std::uint32_t quad[6] = {n, n + 1, n + 2, n, n + 2, n + 3};
    for (std::uint32_t i = 0; i < 6; ++i) m_blobIndices[first + i] = static_cast<std::uint16_t>(quad[i]);
    m_blobInfo->indexCount += 6;
    m_blobInfo->primitiveCount += 2;
    m_blobVertexCount += 4;
}

// --- Shadow volumes -------------------------------------------------------------------------

void ShadowManager::BeginShadowVolume(const LightRecord& light, const MATRIX44& world)
{
    m_objectTransform = world;
    m_lightVector = {0.0f, -1.0f, 0.0f};
    MATRIX44 inverse;
    if (light.type == LIGHT_DIRECTIONAL && AffineInverse(world, &inverse)) m_lightVector = TransformDirection(inverse, light.direction);
}

void ShadowManager::AddShadowVolume(VertexArray* /*vertices*/, const std::uint16_t* /*indices*/,
                                    std::uint32_t /*firstIndex*/, std::uint32_t /*primitiveCount*/)
{
}
