/*
 * A script-driven terrain object. Activation resets the mesh settings and binds them to named
 * properties. GenerateFromHeightmap reads a picture and may double the tesselation for hardware
 * vertex processing; it then shapes the grid, builds the mesh into the inherited vertex and index
 * storage, sets the node's box and publishes the strip. TestLine walks the grid cells under a
 * segment with TerrainLineWalk and keeps the nearest triangle hit. AddObjects scatters objects
 * over the grid's size, and executeCommandTree dispatches both commands by their value kinds.
 * m_grid, which all three use, is replaced only after a build passes its checks.
 */
#include "terrain/TerrainObject.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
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
#include "terrain/TerrainLineWalk.h"
#include "world/Box.h"
#include "world/LineTests.h"
#include "world/ObjectScatter.h"
#include "world/SceneNode.h"

#include <algorithm>
#include <climits>

namespace {

int IdentifyAlways(Object* /*object*/, VALUE* /*value*/) { return 1; }

bool IsKind(const VALUE* value, VALUE_KIND kind) { return value != nullptr && value->kind == kind; }

ERROR_CODE ReadHeightmap(const char* fileName, Texture& heightmap)
{
    ContentFile file;
    const ERROR_CODE opened = ResourceManager::OpenContentFile(file, fileName, ContentFile::MODE_READ, nullptr);
    if (opened != ERROR_NONE) return opened;
    return ImageFile::Load(heightmap, file, fileName, 0, 0);
}

Renderer* ActiveRenderer() { return static_cast<Renderer*>(EngineServices::GetComponent(RENDERER)); }

// Whether the engine asks for finer terrain on a renderer with hardware transform and lighting.
bool WantsHardwareScaling()
{
    // Scaling applies only when the engine and a renderer both exist, automatic feature scaling is
    // on, and the renderer does vertex processing in hardware.
    EngineServices* engine = EngineServices::Instance();
    const Renderer* renderer = ActiveRenderer();
    return engine != nullptr && renderer != nullptr && engine->GetAutoFeatureScaling() != 0 &&
           renderer->IsHardwareVertexProcessing() != 0;
}

// The terrain's scatter: grid cells over its extent from the node's position, at height 0.
class TerrainScatterLayout final : public ScatterLayout {
public:
    TerrainScatterLayout(const VECTOR3& origin, float sizeX, float sizeZ)
        : m_origin(origin), m_sizeX(sizeX), m_sizeZ(sizeZ)
    {
    }

    VECTOR3 Position(int i, int j, int count, float jitterX, float jitterZ) const override
    {
        // Each axis is split into count cells over the terrain's size. With size 100, count 4 and
        // i = 1, a jitter of 0 puts the object at 25 + 12.5 = 37.5 from the origin, the cell's
        // centre. A jitter of 0.5 moves it back to 25, the cell's near edge.
        const auto cells = static_cast<float>(count);
        const float u = static_cast<float>(i) / cells;
        const float v = static_cast<float>(j) / cells;
        const float cellX = m_sizeX / cells;
        const float cellZ = m_sizeZ / cells;
        VECTOR3 position{u * m_sizeX + m_origin.x, 0.0f, v * m_sizeZ + m_origin.z};
        position.x += cellX / 2.0f - jitterX * cellX;
        position.z += cellZ / 2.0f - jitterZ * cellZ;
        return position;
    }

private:
    VECTOR3 m_origin;
    float m_sizeX;
    float m_sizeZ;
};

} // namespace

ObjectTypeInfo TerrainObject::s_typeInfo{"TerrainObject", &TerrainObject::Create, &IdentifyAlways, 0, 0};

Object* TerrainObject::Create() { return new TerrainObject(); }

unsigned long TerrainObject::GetBitCode() { return s_typeInfo.typeBit; }

TerrainObject::TerrainObject() : GridSurfaceObject("Terrain") {}

// --- Life cycle -----------------------------------------------------------------------------

void TerrainObject::resetSettings()
{
    m_settings = TerrainMeshSettings{};
    m_size = 100.0f;
    m_grid = TerrainGrid{};
    // The grid starts square with a cellLength of 0, so a line walk over it meets no cell, and
    // AddObjects spreads over m_size on both axes until a build.
    m_grid.cellsX = m_grid.cellsZ = m_settings.tesselation;
    m_grid.sizeX = m_grid.sizeZ = m_size;
}

void TerrainObject::addProperties()
{
    // The properties point at these fields, so values set through them after Activate are what the
    // next build reads.
    addProperty("max_height", &m_settings.maxHeight, PROPERTY_FLOAT, sizeof m_settings.maxHeight);
    addProperty("size", &m_size, PROPERTY_FLOAT, sizeof m_size);
    addProperty("tesselation", &m_settings.tesselation, PROPERTY_INT, sizeof m_settings.tesselation);
    addProperty("uv_tesselation0", &m_settings.uvTesselation0, PROPERTY_INT, sizeof m_settings.uvTesselation0);
    addProperty("uv_tesselation1", &m_settings.uvTesselation1, PROPERTY_INT, sizeof m_settings.uvTesselation1);
    addProperty("sample_radius", &m_settings.sampleRadius, PROPERTY_FLOAT, sizeof m_settings.sampleRadius);
}

void TerrainObject::Activate(World* world, Container<Object*>* container, Object* creator)
{
    GridSurfaceObject::Activate(world, container, creator);
    resetSettings();
    addProperties();
}

// --- Building -------------------------------------------------------------------------------

void TerrainObject::doubleTesselationForHardware(std::uint32_t width, std::uint32_t height)
{
    if (!WantsHardwareScaling()) return;
    const int tesselation = m_settings.tesselation;
    // The INT_MAX / 2 test keeps tesselation x 2 from overflowing. The doubled value stays in
    // m_settings, so MakeTerrainGrid and PlaceVertices both see it, and a later build starts from
    // it.
    if (tesselation <= INT_MAX / 2 && TerrainGridFits(width, height, tesselation * 2)) {
        m_settings.tesselation = tesselation * 2;
        Vek::Log::Message(Vek::LOG_LOW, "\t(doubling terrain tesselation!)\n");
        return;
    }
    Vek::Log::Message(Vek::LOG_LOW, "\t(terrain tesselation %d not doubled: the grid would pass %lld vertices)\n",
                      tesselation, static_cast<long long>(TERRAIN_MAX_VERTICES));
}

void TerrainObject::setBoundingBox(float highest)
{
    SceneNode* node = GetSceneNode();
    if (node == nullptr) return;
    // About the node's origin: the node's world transform carries it to the terrain's place.
    // The box spans the terrain's size, or the grid where the grid reaches further (a picture
    // too thin for one whole cell still gets one).
    const float gridX = static_cast<float>(m_grid.cellsX) * m_grid.cellLength;
    const float gridZ = static_cast<float>(m_grid.cellsZ) * m_grid.cellLength;
    // Either extent may be negative, as highest is with a negative maxHeight, so lo and hi take
    // the min and max against 0: a highest of -5 gives a box from y -5 to 0.
    const VECTOR3 far{std::max(m_grid.sizeX, gridX), highest, std::max(m_grid.sizeZ, gridZ)};
    const VECTOR3 lo{std::min(0.0f, far.x), std::min(0.0f, far.y), std::min(0.0f, far.z)};
    const VECTOR3 hi{std::max(0.0f, far.x), std::max(0.0f, far.y), std::max(0.0f, far.z)};
    node->SetLocalBOX(MakeBox(lo, hi));
}

ERROR_CODE TerrainObject::GenerateFromHeightmap(const char* fileName)
{
    Vek::Log::Message(Vek::LOG_MEDIUM, "creating terrain from heightmap '%s'...\n", fileName);
    Texture heightmap;
    const ERROR_CODE read = ReadHeightmap(fileName, heightmap);
    if (read != ERROR_NONE) return read;
    return BuildFromHeightmap(heightmap);
}

ERROR_CODE TerrainObject::BuildFromHeightmap(const Texture& heightmap)
{
    // Four bytes per pixel, as the height sampler reads them; a short buffer is refused before any
    // state changes.
    if (heightmap.pixels.size() < std::size_t{heightmap.width} * heightmap.height * 4)
        return BaseError(ERROR_INVALID_ARGUMENT, "GenerateFromHeightmap: the heightmap's pixels do not fill it");
    doubleTesselationForHardware(heightmap.width, heightmap.height);

    TerrainGrid grid;
    // The grid goes into a local first, so a rejected tesselation or a failing ensurePrimitiveInfo
    // leaves m_grid unchanged.
    const ERROR_CODE shaped = MakeTerrainGrid(heightmap.width, heightmap.height, m_settings.tesselation, m_size, &grid);
    if (shaped != ERROR_NONE) return shaped;
    const ERROR_CODE prepared = ensurePrimitiveInfo();
    if (prepared != ERROR_NONE) return prepared;

    m_grid = grid;
    const float highest = BuildTerrainMesh(heightmap, grid, m_settings, *m_vertices, m_indices, HEIGHTS_FAST);
    setBoundingBox(highest);
    publishStrip();
    return ERROR_NONE;
}

// --- Line test ------------------------------------------------------------------------------

int TerrainObject::testCell(int column, int row, const VECTOR3& a, const VECTOR3& b, VECTOR3* hit)
{
    const auto rowLength = static_cast<std::uint32_t>(m_grid.cellsX + 1);
    // near is corner (column, row); adding 1 steps one vertex in x, and adding rowLength steps one
    // row further in z.
    const std::uint32_t near = static_cast<std::uint32_t>(row) * rowLength + static_cast<std::uint32_t>(column);
    const float* p0 = m_vertices->GetPosition(near);
    const float* p1 = m_vertices->GetPosition(near + 1);
    const float* p2 = m_vertices->GetPosition(near + rowLength);
    const float* p3 = m_vertices->GetPosition(near + rowLength + 1);
    const VECTOR3 cornerA{p0[0], p0[1], p0[2]};
    const VECTOR3 cornerB{p1[0], p1[1], p1[2]};
    const VECTOR3 cornerD{p2[0], p2[1], p2[2]};
    const VECTOR3 cornerG{p3[0], p3[1], p3[2]};
    // The cell is split along the diagonal from (column, row + 1) to (column + 1, row), the same
    // edge the strip's two triangles share, so the test matches what is drawn. The second triangle
    // is tried only when the first reports no hit.
    return LineHitTriangle(cornerD, cornerG, cornerB, a, b, hit) ||
           LineHitTriangle(cornerD, cornerB, cornerA, a, b, hit);
}

int TerrainObject::TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit)
{
    SceneNode* node = GetSceneNode();
    if (!hasMesh() || node == nullptr) return 0;
    const VECTOR3 origin = node->GetWorldPosition();
    // Only the node's translation is removed; the mesh positions are relative to that same origin.
    const VECTOR3 a = start - origin;
    const VECTOR3 b = end - origin;
    // The nearest hit: a cell entered beyond the nearest hit so far cannot hold a nearer one.
    const TerrainLineWalk walk(m_grid, a, b);
    double nearest = 0.0;
    int found = 0;
    walk.Visit([&](int column, int row, double entry) {
        VECTOR3 point;
        // Visit goes column by column, so entry parameters are not sorted. Each cell is tested
        // unless it is entered beyond the nearest hit, and a hit replaces the kept one only when
        // it is strictly nearer.
        if ((found != 0 && entry > nearest) || testCell(column, row, a, b, &point) == 0) return;
        const double along = walk.ParameterOf(point);
        if (found != 0 && along >= nearest) return;
        found = 1;
        nearest = along;
        *hit = point + origin;
    });
    return found;
}

// --- Scattering -----------------------------------------------------------------------------

ERROR_CODE TerrainObject::AddObjects(const char* scriptFile, const char* pictureFile, int count)
{
    SceneNode* node = GetSceneNode();
    const VECTOR3 origin = node != nullptr ? node->GetWorldPosition() : VECTOR3{0.0f, 0.0f, 0.0f};
    const TerrainScatterLayout layout(origin, m_grid.sizeX, m_grid.sizeZ);
    return ScatterObjects("AddObjects", scriptFile, pictureFile, count, layout);
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE TerrainObject::executeCommandTree(CommandTree* command)
{
    if (command->IsAssignment()) return Object::executeCommandTree(command);
    if (executeMaterialBlock(command)) return ERROR_NONE;
    const int count = command->ValueCount();
    // A command with the right name but the wrong value count or kinds falls through to the base
    // class below.
    if (count == 1 && Is(command, "GenerateFromHeightmap") && IsKind(command->Value(0), VALUE_STRING))
        return GenerateFromHeightmap(command->Value(0)->text);
    if (count == 3 && Is(command, "AddObjects") && IsKind(command->Value(0), VALUE_STRING) &&
        IsKind(command->Value(1), VALUE_STRING) && IsKind(command->Value(2), VALUE_INT))
        return AddObjects(command->Value(0)->text, command->Value(1)->text, command->Value(2)->intValue);
    return Object::executeCommandTree(command);
}
