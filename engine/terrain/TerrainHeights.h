#pragma once

#include "terrain/TerrainGrid.h"

#include <vector>

class Texture;

// Vertex heights from a heightmap's byte 0 (255 is `maxHeight`), each the average over a
// window of +/- radius pixels around the vertex's point in the picture.
//
// The window walks each axis from centre - radius in steps of radius / 10 while the position
// stays at most centre + radius, adding the steps up one by one, and never takes more than
// HEIGHT_WINDOW_MAX_STEPS steps (so a radius of 0 cannot loop forever). A step lands on
// pixel trunc(position) and counts only inside the picture. A window that counts no pixel
// (a negative or NaN radius, or one wholly outside) takes the nearest pixel instead.
//
// Vertex (i, j) of the grid looks at the picture point (i x width / cellsX,
// (cellsZ - j) x height / cellsZ): memory row 0 lies at the far edge of the terrain.

constexpr int HEIGHT_WINDOW_MAX_STEPS = 21;
// The single-precision value nearest 1/255.
constexpr float HEIGHT_BYTE_SCALE = 0.003921569f;

// The average height at picture point (px, pz): the plain form that the fast one matches.
float AverageHeight(const Texture& heightmap, float px, float pz, float radius, float maxHeight);

// heights[j x (cellsX + 1) + i] for every vertex of the grid. Both give identical results;
// the plain one calls AverageHeight per vertex, the other shares the window steps between
// the vertices of a row and of a column.
void ComputeVertexHeightsPlain(const Texture& heightmap, const TerrainGrid& grid, float radius, float maxHeight,
                               std::vector<float>& heights);
void ComputeVertexHeights(const Texture& heightmap, const TerrainGrid& grid, float radius, float maxHeight,
                          std::vector<float>& heights);
