#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector3.h>

// Scattering objects over a count x count grid by a density picture: cell (i, j) reads byte
// 0 of the picture's pixel at column width x i / count, row height x j / count (in integers)
// as a density d = byte / 255, draws r from the engine's random generator (Random) and,
// when r < d, draws two jitters (x first, then z), stores the layout's position in host
// variable 0 and runs the placement script. The outer loop runs over i, the inner over j.
//
// Rules: count must lie in 1 .. SCATTER_MAX_COUNT; a picture that cannot be read (the reader
// reports why) or is empty scatters nothing and is no failure; a placement script that
// scatters again is refused, so scattering never nests.

constexpr int SCATTER_MAX_COUNT = 1024;

// Where the object of a grid cell goes. jitterX and jitterZ are the two draws, 0 to 1.
class ScatterLayout {
public:
    virtual ~ScatterLayout() = default;
    virtual VECTOR3 Position(int i, int j, int count, float jitterX, float jitterZ) const = 0;
};

// ERROR_INVALID_ARGUMENT (reported) for a count outside 1 .. SCATTER_MAX_COUNT; ERROR_FAILED
// (reported) when called from a placement script; otherwise ERROR_NONE.
ERROR_CODE ScatterObjects(const char* command, const char* scriptFile, const char* pictureFile, int count,
                          const ScatterLayout& layout);
