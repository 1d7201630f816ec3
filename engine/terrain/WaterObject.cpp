/*
 * Builds a flat water grid of square cells from its script properties and hands it to the shared
 * grid surface path. Activate runs the base activation, restores the defaults and registers the
 * properties. The "Generate" command, given with no values, calls Generate. Generate sizes and
 * checks the grid in shapeGrid and prepares the vertex arrays. It then fills the vertices, strip
 * indices, normals when the format has them and the local box, and calls publishStrip. The cell
 * counts are stored only after both checks pass, so a refused build keeps counts that match the
 * mesh already published.
 */
#include "terrain/WaterObject.h"

#include "core/Error.h"
#include "core/Log.h"
#include "script/CommandTree.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainMesh.h"
#include "world/Box.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

// The box reaches this far above the surface.
constexpr float kBoxHeight = 10.0f;

// NaN fails the comparison and infinity fails std::isfinite, so both are refused along with zero
// and negatives.
bool PositiveAndFinite(float value) { return value > 0.0f && std::isfinite(value); }

} // namespace

ObjectTypeInfo WaterObject::s_typeInfo{"WaterObject", &WaterObject::Create, &IdentifyNever, 0, 0};

Object* WaterObject::Create() { return new WaterObject(); }

WaterObject::WaterObject() : GridSurfaceObject("WaterObject") {}

// --- Life cycle -----------------------------------------------------------------------------

void WaterObject::resetProperties()
{
    m_width = 100.0f;
    m_height = 100.0f;
    m_tesselation = 10;
    // The default extents are square, so both sides start with the full tesselation, which is what
    // shapeGrid gives for 100 by 100 at 10.
    m_cellsX = m_cellsZ = m_tesselation;
    m_uvTesselation0 = 1;
    m_uvTesselation1 = 1;
}

void WaterObject::addProperties()
{
    addProperty("width", &m_width, PROPERTY_FLOAT, sizeof m_width);
    addProperty("height", &m_height, PROPERTY_FLOAT, sizeof m_height);
    addProperty("tesselation", &m_tesselation, PROPERTY_INT, sizeof m_tesselation);
    addProperty("uv_tesselation0", &m_uvTesselation0, PROPERTY_INT, sizeof m_uvTesselation0);
    addProperty("uv_tesselation1", &m_uvTesselation1, PROPERTY_INT, sizeof m_uvTesselation1);
}

void WaterObject::Activate(World* world, Container<Object*>* container, Object* creator)
{
    GridSurfaceObject::Activate(world, container, creator);
    resetProperties();
    addProperties();
}

// --- Building -------------------------------------------------------------------------------

ERROR_CODE WaterObject::shapeGrid(int* cellsX, int* cellsZ) const
{
    const int tesselation = m_tesselation;
    if (tesselation < 1) return BaseError(ERROR_INVALID_ARGUMENT, "Generate: tesselation %d is below 1", tesselation);
    if (!PositiveAndFinite(m_width) || !PositiveAndFinite(m_height)) {
        return BaseError(ERROR_INVALID_ARGUMENT, "Generate: width %g and height %g must be positive and finite",
                         static_cast<double>(m_width), static_cast<double>(m_height));
    }
    // The shorter side's share of the cells, in double so that no tesselation overflows it.
    const bool wide = m_width > m_height;
    const double share = wide ? static_cast<double>(m_height) / m_width : static_cast<double>(m_width) / m_height;
    // For width 100, height 40 and tesselation 10 the share is 0.4, so across is 4 and the grid is
    // 10 by 4 cells. A height of 45 gives a share of 0.45, which still truncates to 4 cells, and
    // those cells reach 40 of the 45 units.
    const auto across = static_cast<std::int64_t>(std::trunc(tesselation * share));
    if (across < 1) {
        return BaseError(ERROR_INVALID_ARGUMENT,
                         "Generate: width %g and height %g at tesselation %d leave no whole cell along the "
                         "shorter side",
                         static_cast<double>(m_width), static_cast<double>(m_height), tesselation);
    }
    const std::int64_t along = tesselation;
    const std::int64_t x = wide ? along : across;
    const std::int64_t z = wide ? across : along;
    // The product is in 64 bits, so even a tesselation near INT_MAX cannot overflow it before the
    // limit check.
    if ((x + 1) * (z + 1) > TERRAIN_MAX_VERTICES) {
        return BaseError(ERROR_INVALID_ARGUMENT,
                         "Generate: tesselation %d makes %lld x %lld vertices, more than the %lld that 16-bit "
                         "indices reach",
                         tesselation, static_cast<long long>(x + 1), static_cast<long long>(z + 1),
                         static_cast<long long>(TERRAIN_MAX_VERTICES));
    }
    *cellsX = static_cast<int>(x);
    *cellsZ = static_cast<int>(z);
    return ERROR_NONE;
}

void WaterObject::placeVertices(float cellLength)
{
    // The texture steps divide by the longer side's cell count, so along that side a layer runs
    // from 0 to its uv_tesselation. With uv_tesselation0 2 and tesselation 10 the step is 0.2: the
    // tenth vertex gets 2.0, while a shorter side of 4 cells reaches 0.8.
    const auto cells = static_cast<float>(m_tesselation);
    const float step0 = static_cast<float>(m_uvTesselation0) / cells;
    const float step1 = static_cast<float>(m_uvTesselation1) / cells;
    m_vertices->Allocate(static_cast<std::uint32_t>((m_cellsX + 1) * (m_cellsZ + 1)));
    std::uint32_t k = 0;
    // Rows advance along z and vertices within a row along x, so vertex k is j * (m_cellsX + 1) +
    // i.
    for (int j = 0; j <= m_cellsZ; ++j) {
        const auto z = static_cast<float>(j);
        for (int i = 0; i <= m_cellsX; ++i, ++k) {
            const auto x = static_cast<float>(i);
            m_vertices->SetPosition(k, {x * cellLength, 0.0f, z * cellLength});
            m_vertices->SetTexCoord(k, 0, x * step0, z * step0);
            m_vertices->SetTexCoord(k, 1, x * step1, z * step1);
        }
    }
}

void WaterObject::setBoundingBox()
{
    // About the node's origin: the node's world transform carries it to the water's place.
    // The box spans the properties themselves, not the whole cells.
    if (SceneNode* node = GetSceneNode())
        node->SetLocalBOX(MakeBox({0.0f, 0.0f, 0.0f}, {m_width, kBoxHeight, m_height}));
}

ERROR_CODE WaterObject::Generate()
{
    Vek::Log::Message(Vek::LOG_MEDIUM, "creating water...\n");
    int cellsX = 0;
    int cellsZ = 0;
    const ERROR_CODE shaped = shapeGrid(&cellsX, &cellsZ);
    if (shaped != ERROR_NONE) return shaped;
    const ERROR_CODE prepared = ensurePrimitiveInfo();
    if (prepared != ERROR_NONE) return prepared;

    m_cellsX = cellsX;
    m_cellsZ = cellsZ;
    // The cell length comes from the longer side, so every cell is a square of the same size: 100
    // by 40 at tesselation 10 gives cells of 10 units.
    const float larger = m_width > m_height ? m_width : m_height;
    placeVertices(larger / static_cast<float>(m_tesselation));
    BuildStripIndices(m_cellsX, m_cellsZ, m_indices);
    // Normals are written only when the vertex array has a normal slot for vertex 0.
    if (m_vertices->GetNormal(0) != nullptr) ComputeGridNormals(*m_vertices, m_cellsX, m_cellsZ);
    setBoundingBox();
    publishStrip();
    return ERROR_NONE;
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE WaterObject::executeCommandTree(CommandTree* command)
{
    // A command that carries values is never treated as Generate or a material block here; it goes
    // to Object unchanged.
    if (command->ValueCount() != 0) return Object::executeCommandTree(command);
    if (executeMaterialBlock(command)) return ERROR_NONE;
    if (Is(command, "Generate")) return Generate();
    return Object::executeCommandTree(command);
}
