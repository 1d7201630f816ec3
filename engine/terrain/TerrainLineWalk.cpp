/*
 * Works out which cells of the grid a segment's x-z projection meets, with the segment given
 * relative to the grid's origin, and the segment parameter at which each cell is entered. The
 * constructor clips the parameter range 0 .. 1 to the widened grid extent, first in x and then in
 * z. Visit then narrows that span to each column and each row with clip, using cellsCovered to
 * list the candidate cells.
 */
#include "terrain/TerrainLineWalk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The margin: a thousandth of a cell, far more than the triangle test's tolerance beyond
// an edge, plus the rounding of points computed on a segment of that magnitude.
constexpr double kMarginPerCell = 1e-3;
constexpr double kRoundingPerUnit = 8.0 * FLT_EPSILON;

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double LargestMagnitude(const VECTOR3& v)
{
    return std::max({std::fabs(double{v.x}), std::fabs(double{v.y}), std::fabs(double{v.z})});
}

} // namespace

TerrainLineWalk::TerrainLineWalk(const TerrainGrid& grid, const VECTOR3& start, const VECTOR3& end)
    : m_start(start), m_end(end)
{
    m_from[kX] = start.x;
    m_from[kZ] = start.z;
    m_delta[kX] = double{end.x} - start.x;
    m_delta[kZ] = double{end.z} - start.z;
    m_cells[kX] = grid.cellsX;
    m_cells[kZ] = grid.cellsZ;
    m_cellLength = grid.cellLength;
    // The span keeps its default empty value and the margin stays 0, so Visit calls nothing.
    if (grid.cellsX < 1 || grid.cellsZ < 1 || !(grid.cellLength > 0.0f) || !IsFinite(start) || !IsFinite(end))
        return;  // the span stays empty
    const double extentX = grid.cellsX * m_cellLength;
    const double extentZ = grid.cellsZ * m_cellLength;
    const double largest = std::max({LargestMagnitude(start), LargestMagnitude(end), extentX, extentZ});
    // With cell length 10 and largest magnitude 1000 the margin is 0.01 + 8 x 1.19e-7 x 1000,
    // about 0.011.
    m_margin = kMarginPerCell * m_cellLength + kRoundingPerUnit * largest;
    m_span = clip(kZ, 0.0, extentZ, clip(kX, 0.0, extentX, Span{0.0, 1.0}));
}

double TerrainLineWalk::ParameterOf(const VECTOR3& point) const
{
    const double dx = double{m_end.x} - m_start.x;
    const double dy = double{m_end.y} - m_start.y;
    const double dz = double{m_end.z} - m_start.z;
    const double length = dx * dx + dy * dy + dz * dz;
    // A zero or NaN squared length returns 0 rather than dividing.
    if (!(length > 0.0)) return 0.0;
    const double along =
        (double{point.x} - m_start.x) * dx + (double{point.y} - m_start.y) * dy + (double{point.z} - m_start.z) * dz;
    return along / length;
}

TerrainLineWalk::Span TerrainLineWalk::clip(int axis, double lo, double hi, const Span& span) const
{
    const double from = m_from[axis];
    const double delta = m_delta[axis];
    lo -= m_margin;
    hi += m_margin;
    // A segment parallel to this slab keeps all of span or none of it, depending on whether its
    // fixed coordinate lies inside the widened slab.
    if (delta == 0.0) return lo <= from && from <= hi ? span : Span{};
    double enter = (lo - from) / delta;
    double leave = (hi - from) / delta;
    // A negative delta reverses which bound the segment meets first.
    if (enter > leave) std::swap(enter, leave);
    return {std::max(enter, span.first), std::min(leave, span.last)};
}

TerrainLineWalk::Span TerrainLineWalk::clipToCell(int axis, int cell, const Span& span) const
{
    return clip(axis, cell * m_cellLength, (cell + 1) * m_cellLength, span);
}

TerrainLineWalk::CellRange TerrainLineWalk::cellsCovered(int axis, const Span& span) const
{
    if (span.Empty()) return {};
    const double atFirst = m_from[axis] + m_delta[axis] * span.first;
    const double atLast = m_from[axis] + m_delta[axis] * span.last;
    const double top = m_cells[axis] - 1.0;
    // The margin can push a coordinate past either grid edge; clamping keeps cell indices within 0
    // .. cells - 1.
    auto cellOf = [&](double coordinate) { return std::clamp(std::floor(coordinate / m_cellLength), 0.0, top); };
    const int low = static_cast<int>(cellOf(std::min(atFirst, atLast) - m_margin));
    const int high = static_cast<int>(cellOf(std::max(atFirst, atLast) + m_margin));
    if (m_delta[axis] < 0.0) return {high, high - low + 1, -1};
    return {low, high - low + 1, 1};
}
