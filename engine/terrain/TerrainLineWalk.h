#pragma once

#include <vek/Vector3.h>
#include "terrain/TerrainGrid.h"

// The cells of a terrain grid that a segment's x-z projection meets, for the line test.
//
// Rules:
// - The segment is clipped to the grid's own extent (cells x cell length), which can fall
//   short of the terrain's size on a picture that is not square.
// - The projection is widened by a small margin, so a segment through a grid vertex or along
//   a cell edge visits the cells on every side of it: rounding never picks one side.
// - Cells come column by column and, within a column, row by row, both in the segment's
//   direction, each with the segment parameter (0 at the start, 1 at the end) at which the
//   widened projection enters it. A hit inside a cell lies at that parameter or beyond.
class TerrainLineWalk {
public:
    // start and end relative to the grid's origin.
    TerrainLineWalk(const TerrainGrid& grid, const VECTOR3& start, const VECTOR3& end);

    // Calls visit(column, row, entry) for every cell met.
    template <typename Visitor>
    void Visit(Visitor&& visit) const
    {
        const CellRange columns = cellsCovered(kX, m_span);
        for (int i = 0; i < columns.count; ++i) {
            const int column = columns.At(i);
            const Span inColumn = clipToCell(kX, column, m_span);
            if (inColumn.Empty()) continue;
            const CellRange rows = cellsCovered(kZ, inColumn);
            for (int j = 0; j < rows.count; ++j) {
                const int row = rows.At(j);
                const Span inCell = clipToCell(kZ, row, inColumn);
                if (!inCell.Empty()) visit(column, row, inCell.first);
            }
        }
    }

    // The segment parameter of a point on the segment (0 for a segment of no length).
    double ParameterOf(const VECTOR3& point) const;

private:
    static constexpr int kX = 0;
    static constexpr int kZ = 1;

    // Segment parameters first .. last; empty when first > last.
    struct Span {
        double first = 0.0;
        double last = -1.0;
        bool Empty() const { return !(first <= last); }
    };
    // count cells from first, stepping by step (+1 or -1).
    struct CellRange {
        int first = 0;
        int count = 0;
        int step = 1;
        int At(int i) const { return first + i * step; }
    };

    // The part of span over which the coordinate on axis lies within lo .. hi, widened by
    // the margin.
    Span clip(int axis, double lo, double hi, const Span& span) const;
    Span clipToCell(int axis, int cell, const Span& span) const;
    // The cells along axis that the widened coordinate over span meets, in the segment's
    // direction, kept within the grid.
    CellRange cellsCovered(int axis, const Span& span) const;

    VECTOR3 m_start;
    VECTOR3 m_end;
    double m_from[2] = {};   // the start's x and z
    double m_delta[2] = {};  // end - start in x and z
    int m_cells[2] = {};
    double m_cellLength = 0.0;
    double m_margin = 0.0;
    Span m_span;  // the part of the segment over the grid
};
