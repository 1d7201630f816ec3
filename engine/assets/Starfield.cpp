/*
 * Draws a static background of star quads. LoadStars reads the database with a bounded read and
 * parses it. It then drops stars outside the magnitude and declination limits, and bake turns each
 * remaining star into a four-vertex quad at distance kRadius, coloured by spectral class and tint.
 * The quads go into a primitive that drawThisObject submits to the background bucket. Properties
 * are only read at load time, so they must be set before LoadStars for their values to have any
 * effect.
 */
#include "assets/Starfield.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "script/ContentFile.h"
#include "script/EngineServices.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>
#include "world/SceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

// All three components must be finite; one NaN or infinity fails the vector.
bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One bounded read of the whole file: at most a full database's worth of bytes.
ERROR_CODE ReadDatabase(const char* name, std::vector<std::uint8_t>& bytes)
{
    ContentFile file;
    const ERROR_CODE opened = ResourceManager::OpenContentFile(file, name, ContentFile::MODE_READ, nullptr);
    if (opened != ERROR_NONE) return opened;
    // A file longer than a full database is cut at kMaxFileSize; no valid record can lie beyond
    // that point. An empty file skips the read, and Parse then reports INVALID.
    bytes.resize(std::min(file.Remaining(), StarDatabase::kMaxFileSize));
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != ERROR_NONE)
        return BaseError(ERROR_FILE, "could not read '%s'", name);
    return ERROR_NONE;
}

} // namespace

ObjectTypeInfo Starfield::s_typeInfo{"Starfield", &Starfield::Create, &IdentifyNever, 0, 0};

Object* Starfield::Create() { return new Starfield(); }

Starfield::Starfield() = default;

Starfield::~Starfield() { releaseStars(); }

// --- Life cycle -----------------------------------------------------------------------------

void Starfield::addProperties()
{
    addProperty("size_scale", &m_sizeScale, PROPERTY_FLOAT, sizeof m_sizeScale);
    addProperty("color_scale", &m_colorScale, PROPERTY_FLOAT, sizeof m_colorScale);
    addProperty("tint", &m_tint, PROPERTY_VECTOR4, sizeof m_tint);
    addProperty("mag_limit", &m_magLimit, PROPERTY_FLOAT, sizeof m_magLimit);
    addProperty("dec_limit", &m_decLimit, PROPERTY_FLOAT, sizeof m_decLimit);
}

void Starfield::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    SetFlag(VISIBLE, 1);
    SetFlag(LOCK_VIEW, 1);
    SetFlag(REQUIRES_UPDATE, 0);
    SetFlag(BACKGROUND, 0);
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_ALWAYS);
    // The material is created once and kept when the object is activated again.
    if (m_material == nullptr) {
        m_material = Material::CreateMaterial();
        if (m_material != nullptr) m_material->renderFlags = RenderFlags::ALPHABLEND;
    }
    // Activating drops loaded stars and resets the tuning. A magnitude limit of 8 equals the
    // faintest storable magnitude, and the declination limit is pi/2, so only declinations above
    // it are filtered by default.
    releaseStars();
    m_sizeScale = 1.0f;
    m_colorScale = 1.0f;
    m_tint = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_magLimit = 8.0f;
    m_decLimit = 1.5707964f;
    addProperties();
}

void Starfield::releaseStars()
{
    m_stars.reset();  // leaves the resource manager's list before its arrays go
    m_vertices.reset();
    m_indices = {};
    m_starCount = 0;
}

// --- Loading --------------------------------------------------------------------------------

bool Starfield::kept(const StarDatabase::Star& star) const
{
    // Both limits are upper bounds only; for example, a declination of -1.0 always passes the
    // declination test.
    return star.magnitude <= m_magLimit && star.declination <= m_decLimit;
}

VECTOR4 Starfield::starColor(char spectralClass) const
{
    // c scales how far each channel drops below 1. Unlisted letters, including 'G', lose 0.3c of
    // blue; with c = 1, 'K' gives (1, 0.7, 0.5) before the tint is applied.
    const float c = m_colorScale;
    VECTOR3 rgb(1.0f, 1.0f, 1.0f - 0.3f * c);
    switch (spectralClass) {
    case 'O': rgb = VECTOR3(1.0f - 0.4f * c, 1.0f - 0.4f * c, 1.0f); break;
    case 'B': rgb = VECTOR3(1.0f - 0.3f * c, 1.0f - 0.3f * c, 1.0f); break;
    case 'A': rgb = VECTOR3(1.0f - 0.2f * c, 1.0f - 0.2f * c, 1.0f); break;
    case 'F': rgb = VECTOR3(1.0f, 1.0f, 1.0f); break;
    case 'K': rgb = VECTOR3(1.0f, 1.0f - 0.3f * c, 1.0f - 0.5f * c); break;
    case 'M': rgb = VECTOR3(1.0f, 1.0f - 0.3f * c, 1.0f - 0.3f * c); break;
    default: break;
    }
    return {rgb.x * m_tint.x, rgb.y * m_tint.y, rgb.z * m_tint.z, m_tint.w};
}

bool Starfield::placeStar(const StarDatabase::Star& star, std::uint32_t k, const Renderer* renderer)
{
    // Brighter stars get bigger quads: magnitude 0 gives 1, magnitude 6 or fainter is clamped to
    // 0.1, and the result is then scaled by size_scale.
    const float size = std::max((6.0f - star.magnitude) * 0.16666667f, 0.1f) * m_sizeScale;
    const float sinRa = std::sin(star.rightAscension);
    const float cosRa = std::cos(star.rightAscension);
    const float sinDec = std::sin(star.declination);
    const float cosDec = std::cos(star.declination);
    // The rows of the yaw (right ascension) then pitch (declination) rotation.
    const VECTOR3 rowX(cosRa, 0.0f, -sinRa);
    // rowZ is the unit direction to the star, and rowX and rowY are perpendicular to it, so each
    // quad faces the origin.
    const VECTOR3 rowY(sinRa * sinDec, cosDec, cosRa * sinDec);
    const VECTOR3 rowZ(sinRa * cosDec, -sinDec, cosRa * cosDec);
    const VECTOR3 centre = rowZ * kRadius;
    const VECTOR3 right = rowX * size;
    const VECTOR3 up = rowY * size;
    // The corners form a square with half-side size around centre, listed in the order of the uv
    // table.
    const VECTOR3 corners[4] = {centre - right + up, centre + right + up, centre + right - up, centre - right - up};
    for (const VECTOR3& corner : corners) {
        // A rejected star writes nothing, and bake then reuses slot k for the next star.
        if (!IsFinite(corner)) return false;
    }
    // Without a renderer the vertex colour stays opaque white.
    std::uint32_t color = 0xFFFFFFFFu;
    if (renderer != nullptr) {
        const VECTOR4 c = starColor(star.spectralClass);
        color = renderer->ColorToVertexColor(c.x, c.y, c.z, c.w);
    }
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        m_vertices->SetPosition(4 * k + i, corners[i]);
        m_vertices->SetColor(4 * k + i, color);
        m_vertices->SetTexCoord(4 * k + i, 0, uv[i][0], uv[i][1]);
    }
    // Each quad is the triangles 0-1-2 and 0-2-3 offset by 4k. At kMaxStars, 4 * 16000 - 1 = 63999
    // still fits in 16 bits.
    for (std::uint32_t i = 0; i < 6; ++i) m_indices[6 * k + i] = static_cast<std::uint16_t>(4 * k + quad[i]);
    return true;
}

void Starfield::bake(const std::vector<StarDatabase::Star>& stars)
{
    const auto count = static_cast<std::uint32_t>(stars.size());
    // With no stars, or if the vertex array cannot be created, nothing is built and m_starCount
    // stays 0.
    if (count == 0 || CreateVertexArray(m_vertices, "VERTEX3DC", VertexFlags::POSITION) != ERROR_NONE) return;
    m_vertices->Allocate(count * 4);
    m_indices.assign(static_cast<std::size_t>(count) * 6, 0);
    const auto* renderer = static_cast<const Renderer*>(EngineServices::GetComponent(RENDERER));
    std::uint32_t placed = 0;
    // placed is the next free slot, so rejected stars leave no gaps and the arrays can end up only
    // partly used.
    for (const StarDatabase::Star& star : stars) placed += placeStar(star, placed, renderer) ? 1 : 0;
    m_starCount = placed;
    if (placed == 0) {
        releaseStars();
        return;
    }
    // Only the vertices of the placed stars count as written.
    m_vertices->SetWrittenCount(placed * 4);
    // The primitive points into m_vertices and m_indices, which is why releaseStars resets it
    // first.
    m_stars = CreateOwnedPrimitiveInfo();
    m_stars->vertexArray = m_vertices.get();
    m_stars->indices = m_indices.data();
    m_stars->indexCount = placed * 6;
    m_stars->firstIndex = 0;
    m_stars->primitiveCount = placed * 2;
    m_stars->primitiveType = PRIMITIVE_TRIANGLELIST;
    SetStatic(m_stars.get());
}

ERROR_CODE Starfield::LoadStars(const char* file)
{
    // Old stars are released first, so any failure below leaves the object with no stars.
    releaseStars();
    Vek::Log::Message(Vek::LOG_MEDIUM, "Loading starfield '%s'...\n", file);
    std::vector<std::uint8_t> bytes;
    const ERROR_CODE read = ReadDatabase(file, bytes);
    if (read != ERROR_NONE) return read;
    std::vector<StarDatabase::Star> stars;
    switch (StarDatabase::Parse(bytes.data(), bytes.size(), stars)) {
    case StarDatabase::Status::INVALID: return BaseError(ERROR_FILE, "invalid star database '%s'", file);
    case StarDatabase::Status::TOO_MANY:
        return BaseError(ERROR_FILE, "too many stars in '%s' (max %d)", file, static_cast<int>(StarDatabase::kMaxStars));
    // A bad record is reported, but loading continues with the stars read before it, and the call
    // still returns ERROR_NONE.
    case StarDatabase::Status::BAD_RECORD: BaseError(ERROR_FILE, "bad star data in '%s'", file); break;
    case StarDatabase::Status::VALID: break;
    }
    // The limits are applied from the property values current at this call.
    stars.erase(std::remove_if(stars.begin(), stars.end(), [this](const StarDatabase::Star& star) { return !kept(star); }),
                stars.end());
    bake(stars);
    // This count can be lower than the filtered list if placeStar rejected some stars.
    Vek::Log::Message(Vek::LOG_MEDIUM, "%d stars being used.\n", static_cast<int>(m_starCount));
    return ERROR_NONE;
}

// --- Drawing and commands -------------------------------------------------------------------

void Starfield::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, "Starfield");
    // Nothing is drawn before a load, or when every star was filtered out or rejected.
    if (renderer == nullptr || m_stars == nullptr || m_stars->primitiveCount == 0) return;
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    renderer->Submit(RENDERBUCKET_BACKGROUND, m_stars.get(), m_material, GetViewDistance());
}

ERROR_CODE Starfield::executeCommandTree(CommandTree* command)
{
    // A bare Material block forwards its children to this object's own material, and is ignored
    // when no material exists.
    if (Is(command, "Material") && command->ValueCount() == 0 && !command->IsAssignment()) {
        if (m_material != nullptr) m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "LoadStars") && command->ValueCount() == 1 && command->Value(0)->kind == VALUE_STRING)
        return LoadStars(command->Value(0)->text);
    // Commands that match neither form fall through to the base object.
    return Object::executeCommandTree(command);
}
