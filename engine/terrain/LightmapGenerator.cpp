#include "terrain/LightmapGenerator.h"

#include "core/VectorClones.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

// How the work is arranged:
// - For a light whose rays rise (a sun above the horizon), the rays are decided band by band
//   along the light's direction (ClearRayProof): bounds on the cells a band's rays can meet
//   prove most rays clear or blocked at once, and the others are marched exactly right there,
//   stepping over runs of columns that the bounds keep below the ray (found through maxima
//   over blocks of 64, 4096 ... columns, in about log(n) lookups). A light along the columns
//   of a tall map with long rays is proven from a column-by-column copy of the cells, where
//   that measured faster (ClearRayProof::UsesColumnCopy). The rays of other
//   lights are marched pixel by pixel (ShadowRays::Reaches), skipping over square tiles of
//   maximum heights.
// - Then each row is lit at once: the surface normals of the row, each light's term where its
//   ray is clear, the colour bytes, all in loops that vectorise and keep the plain form's
//   float operations and their order.
// - Both passes are shared among worker threads (bands, then rows); every pixel is computed
//   the same way whichever thread computes it.
//
// How the shadow rays stay exact while skipping:
//
// A ray position component v advanced by repeated float addition of d moves by a constant
// amount as long as each exact sum stays inside v's binade [2^e, 2^(e+1)): there the result
// grid is one ulp u, so every sum rounds to v + R*u with R = round(d / u) (unless d / u sits
// exactly half-way, where the rounding would depend on v). StepTable gives, per binade, R and
// how many such steps remain, so k steps are taken at once with integer arithmetic on the
// significand and land on exactly the value k single additions would give.
//
// A stretch of steps may be skipped when the maximum height of a square tile that holds the
// whole stretch cannot block any position in it (it is at most the lowest truncated ray
// height there). Near the terrain the ray steps one position at a time, as the plain form.

namespace {

constexpr std::int64_t kUnlimitedSteps = std::numeric_limits<std::int64_t>::max() / 4;
constexpr std::int64_t kSignificandTop = std::int64_t{1} << 24;
constexpr std::int64_t kSignificandBottom = std::int64_t{1} << 23;
// Tile sides (as powers of two) of the maximum-height tiles, finest first; the finest is the
// cell itself, for rays whose horizontal steps are lost in rounding.
constexpr std::array<int, 4> kTileShifts = {0, 3, 5, 7};

// Blocked when the cell's height is at least trunc(rayHeight) + 1.
bool BlocksRay(int cellHeight, float rayHeight)
{
    if (rayHeight >= 256.0f) return false;
    if (rayHeight <= -1.0f) return true;
    return cellHeight >= static_cast<int>(rayHeight) + 1;
}

// The lowest ray height at which a tile of maximum height tileMax cannot block: trunc(height)
// must reach tileMax.
float HarmlessFrom(int tileMax) { return tileMax == 0 ? std::nextafter(-1.0f, 0.0f) : static_cast<float>(tileMax); }

std::uint8_t ColourByte(float component)
{
    if (!(component > 0.0f)) return 0;
    if (component > 1.0f) component = 1.0f;
    return static_cast<std::uint8_t>(component * 255.0f);
}

bool UsableDirection(const VECTOR3& d)
{
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) &&
           (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f);
}

// Exact runs of repeated addition of one increment, per binade of the running value.
class StepTable {
public:
    explicit StepTable(float increment) : m_increment(increment)
    {
        for (int biased = 1; biased < 255; ++biased) {
            Entry& entry = m_entries[static_cast<std::size_t>(biased)];
            const double ulp = std::ldexp(1.0, biased - 127 - 23);
            const double delta = std::fabs(static_cast<double>(increment)) / ulp;
            const double whole = std::floor(delta);
            if (delta >= static_cast<double>(kSignificandBottom) || delta - whole == 0.5) continue;
            entry.usable = true;
            entry.steps = static_cast<std::int64_t>(std::nearbyint(delta));
            entry.floorDelta = static_cast<std::int64_t>(whole);
            entry.ceilDelta = static_cast<std::int64_t>(std::ceil(delta));
            // At the bottom of the binade a step toward zero lands on the finer grid below,
            // where the value stays put only when the increment is at most a quarter ulp.
            entry.stuckAtBottom = delta <= 0.25;
            entry.step = std::copysign(std::ldexp(static_cast<double>(entry.steps), biased - 127 - 23), static_cast<double>(increment));
        }
    }

    // How many additions from value keep a constant exact step (0: none known).
    std::int64_t RunLength(float value) const
    {
        if (m_increment == 0.0f) return kUnlimitedSteps;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        const std::uint32_t biased = (bits >> 23) & 0xffu;
        if (biased == 0 || biased == 255) return 0;
        const Entry& entry = m_entries[biased];
        if (!entry.usable) return 0;
        const std::int64_t significand = static_cast<std::int64_t>((bits & 0x7fffffu) | 0x800000u);
        const bool away = (m_increment > 0.0f) == ((bits >> 31) == 0);
        const std::int64_t room = away ? kSignificandTop - 1 - entry.floorDelta - significand
                                       : significand - kSignificandBottom - entry.ceilDelta;
        if (room < 0) return !away && significand == kSignificandBottom && entry.stuckAtBottom ? kUnlimitedSteps : 0;
        if (entry.steps == 0) return kUnlimitedSteps;
        return room / entry.steps + 1;
    }

    // The value after count additions; count must not exceed RunLength(value).
    float Advance(float value, std::int64_t count) const
    {
        if (m_increment == 0.0f || count == 0) return value;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        const std::uint32_t biased = (bits >> 23) & 0xffu;
        const Entry& entry = m_entries[biased];
        const std::int64_t significand = static_cast<std::int64_t>((bits & 0x7fffffu) | 0x800000u);
        const bool away = (m_increment > 0.0f) == ((bits >> 31) == 0);
        const std::int64_t moved = away ? significand + count * entry.steps : significand - count * entry.steps;
        assert(moved >= kSignificandBottom && moved <= kSignificandTop);
        const std::uint32_t sign = bits & 0x80000000u;
        if (moved == kSignificandTop) return std::bit_cast<float>(sign | ((biased + 1) << 23));
        return std::bit_cast<float>(sign | (biased << 23) | static_cast<std::uint32_t>(moved - kSignificandBottom));
    }

    // The exact per-step change of value within its run, as a double.
    double Step(float value) const
    {
        if (m_increment == 0.0f) return 0.0;
        return m_entries[(std::bit_cast<std::uint32_t>(value) >> 23) & 0xffu].step;
    }

private:
    struct Entry {
        bool usable = false;
        std::int64_t steps = 0;       // R: ulps per addition
        std::int64_t floorDelta = 0;  // floor(|increment| / ulp)
        std::int64_t ceilDelta = 0;   // ceil(|increment| / ulp)
        bool stuckAtBottom = false;   // whether 2^e stays 2^e when stepping toward zero
        double step = 0.0;            // R ulps with the increment's sign
    };
    float m_increment;
    std::array<Entry, 256> m_entries{};
};

// Largest k >= 0 with value + k * step still >= low (step < 0) or < high (step > 0).
std::int64_t StepsWithin(double value, double step, double low, double high)
{
    if (step == 0.0) return kUnlimitedSteps;
    const double room = step < 0.0 ? (value - low) / -step : (high - value) / step;
    if (room <= 0.0) return 0;
    std::int64_t k = room >= static_cast<double>(kUnlimitedSteps) ? kUnlimitedSteps : static_cast<std::int64_t>(room);
    const auto inside = [&](std::int64_t n) {
        const double moved = value + static_cast<double>(n) * step;
        return step < 0.0 ? moved >= low : moved < high;
    };
    while (k > 0 && !inside(k)) --k;
    while (k < kUnlimitedSteps && inside(k + 1)) ++k;
    return k;
}

// The heightmap's bytes plus maximum heights of square tiles at several sizes.
class HeightField {
public:
    HeightField(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height)
        : m_width(static_cast<int>(width)), m_height(static_cast<int>(height))
    {
        const std::size_t count = static_cast<std::size_t>(width) * height;
        m_heights = ZeroedLargeBytes(count);
        for (std::size_t i = 0; i < count; ++i) m_heights[i] = pixels[i * 4];
        m_maximum = count == 0 ? 0 : *std::max_element(m_heights.begin(), m_heights.end());
        m_tileColumns[0] = width;
    }

    // The tiles serve only rays that are marched without band bounds.
    bool HasTiles() const { return m_hasTiles; }
    void BuildTiles()
    {
        for (std::size_t level = 1; level < kTileShifts.size(); ++level) buildTiles(level);
        m_hasTiles = true;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Maximum() const { return m_maximum; }
    int At(int x, int y) const { return m_heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)]; }
    const std::uint8_t* Row(int y) const { return &m_heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)]; }
    int TileMaximum(std::size_t level, int x, int y) const
    {
        assert(m_hasTiles);
        const int shift = kTileShifts[level];
        return tiles(level)[static_cast<std::size_t>(y >> shift) * m_tileColumns[level] + static_cast<std::size_t>(x >> shift)];
    }

private:
    // Level 0 is the cells themselves.
    const std::vector<std::uint8_t>& tiles(std::size_t level) const { return level == 0 ? m_heights : m_tiles[level]; }

    // Each tile from the tiles of the level below that it covers.
    void buildTiles(std::size_t level)
    {
        const std::vector<std::uint8_t>& finer = tiles(level - 1);
        const std::size_t finerColumns = m_tileColumns[level - 1];
        const std::size_t finerRows = static_cast<std::size_t>((m_height + (1 << kTileShifts[level - 1]) - 1) >> kTileShifts[level - 1]);
        const int ratio = kTileShifts[level] - kTileShifts[level - 1];
        const std::size_t columns = (finerColumns + (std::size_t{1} << ratio) - 1) >> ratio;
        const std::size_t rows = (finerRows + (std::size_t{1} << ratio) - 1) >> ratio;
        m_tileColumns[level] = columns;
        std::vector<std::uint8_t>& coarse = m_tiles[level];
        coarse.assign(columns * rows, 0);
        for (std::size_t y = 0; y < finerRows; ++y) {
            const std::uint8_t* row = &finer[y * finerColumns];
            std::uint8_t* tileRow = &coarse[(y >> ratio) * columns];
            for (std::size_t x = 0; x < finerColumns; ++x) tileRow[x >> ratio] = std::max(tileRow[x >> ratio], row[x]);
        }
    }

    int m_width;
    int m_height;
    int m_maximum = 0;
    bool m_hasTiles = false;
    std::vector<std::uint8_t> m_heights;
    std::array<std::vector<std::uint8_t>, kTileShifts.size()> m_tiles;  // [0] unused: the cells
    std::array<std::size_t, kTileShifts.size()> m_tileColumns{};
};

// One light's shadow rays over one height field.
class ShadowRays {
public:
    // How a march ends, or that it goes on.
    enum class March { Going, Lit, Blocked };

    ShadowRays(const HeightField& field, const VECTOR3& direction)
        : m_field(field), m_lt(-direction.x, -direction.y, direction.z), m_stepX(m_lt.x), m_stepY(m_lt.y), m_stepZ(m_lt.z),
          m_width(static_cast<float>(field.Width())), m_height(static_cast<float>(field.Height())),
          m_top(static_cast<float>(field.Maximum())), m_rising(m_lt.y > 0.0f),
          m_staysInCells(std::max(std::fabs(m_lt.x), std::fabs(m_lt.z)) < 0.25f)
    {
    }

    const VECTOR3& Toward() const { return m_lt; }

    // p after count more additions of Lt, exactly as that many single additions give it.
    VECTOR3 Advanced(VECTOR3 p, std::int64_t count) const
    {
        while (count > 0) {
            const std::int64_t run = std::min({m_stepX.RunLength(p.x), m_stepY.RunLength(p.y), m_stepZ.RunLength(p.z), count});
            if (run <= 0) {
                p = p + m_lt;
                --count;
                continue;
            }
            p.x = m_stepX.Advance(p.x, run);
            p.y = m_stepY.Advance(p.y, run);
            p.z = m_stepZ.Advance(p.z, run);
            count -= run;
        }
        return p;
    }

    // The first position of the ray from pixel (x, y), which is tested but not sampled.
    VECTOR3 First(int x, int y) const
    {
        return VECTOR3(static_cast<float>(x), static_cast<float>(m_field.At(x, y)), static_cast<float>(y)) + m_lt;
    }

    // Whether the ray reaches the light from p on without another test: p has left the open
    // rectangle, or the ray rises and its truncated height has reached the highest byte.
    bool Done(const VECTOR3& p) const
    {
        return !(p.x > 0.0f && p.x < m_width && p.z > 0.0f && p.z < m_height) || (m_rising && p.y >= m_top);
    }

    // One addition of Lt to p and the test of the position it reaches; sampled says whether
    // p has been sampled, and is set once the new position is.
    March Step(VECTOR3& p, bool& sampled) const
    {
        const VECTOR3 next = p + m_lt;
        if (sampled && next.x == p.x && next.y == p.y && next.z == p.z) return March::Lit;
        p = next;
        if (!(p.x > 0.0f && p.x < m_width && p.z > 0.0f && p.z < m_height)) return March::Lit;
        if (BlocksRay(m_field.At(static_cast<int>(p.x), static_cast<int>(p.z)), p.y)) return March::Blocked;
        sampled = true;
        return m_rising && p.y >= m_top ? March::Lit : March::Going;
    }

    // Whether the ray from pixel (x, y) reaches the light.
    bool Reaches(int x, int y) const
    {
        VECTOR3 p = First(x, y);
        if (Done(p)) return true;
        bool sampled = false;
        for (;;) {
            if (skip(p)) {
                if (Done(p)) return true;
                sampled = true;
            }
            const March march = Step(p, sampled);
            if (march != March::Going) return march == March::Lit;
        }
    }

private:
    // Advances p over a stretch of positions that provably cannot block; false if none.
    bool skip(VECTOR3& p) const
    {
        if (!m_field.HasTiles()) return false;
        const int cellX = static_cast<int>(p.x);
        const int cellZ = static_cast<int>(p.z);
        const bool rising = m_lt.y >= 0.0f;
        int chosen = -1;
        for (std::size_t level = 0; level < kTileShifts.size(); ++level) {
            const int tileMax = m_field.TileMaximum(level, cellX, cellZ);
            if (p.y < HarmlessFrom(tileMax)) break;
            chosen = static_cast<int>(level);
        }
        // Within one cell a ray that crosses cells in a few steps gains too little to pay for
        // working out the stretch.
        if (chosen < 0 || (chosen == 0 && !m_staysInCells)) return false;

        const std::int64_t runX = m_stepX.RunLength(p.x);
        const std::int64_t runY = m_stepY.RunLength(p.y);
        const std::int64_t runZ = m_stepZ.RunLength(p.z);
        std::int64_t count = std::min({runX, runY, runZ});
        if (count <= 1) return false;

        const int shift = kTileShifts[static_cast<std::size_t>(chosen)];
        const double tileX = static_cast<double>((cellX >> shift) << shift);
        const double tileZ = static_cast<double>((cellZ >> shift) << shift);
        const double side = static_cast<double>(1 << shift);
        count = std::min(count, StepsWithin(p.x, m_stepX.Step(p.x), tileX, tileX + side));
        count = std::min(count, StepsWithin(p.z, m_stepZ.Step(p.z), tileZ, tileZ + side));
        if (!rising) {
            const int tileMax = m_field.TileMaximum(static_cast<std::size_t>(chosen), cellX, cellZ);
            count = std::min(count, StepsWithin(p.y, m_stepY.Step(p.y), HarmlessFrom(tileMax), 0.0));
        }
        if (count <= 1) return false;
        if (count >= kUnlimitedSteps) count = kUnlimitedSteps - 1;
        p.x = m_stepX.Advance(p.x, count);
        p.y = m_stepY.Advance(p.y, count);
        p.z = m_stepZ.Advance(p.z, count);
        return true;
    }

    const HeightField& m_field;
    VECTOR3 m_lt;
    StepTable m_stepX;
    StepTable m_stepY;
    StepTable m_stepZ;
    float m_width;
    float m_height;
    float m_top;     // the map's highest byte
    bool m_rising;
    bool m_staysInCells;  // whether the ray takes at least four steps to cross a cell
};

// out[x * height + y] = in[y * width + x], in tiles that stay in the cache.
void Transpose(const std::uint8_t* in, int width, int height, std::uint8_t* out)
{
    constexpr int kTile = 64;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    for (int top = 0; top < height; top += kTile)
        for (int left = 0; left < width; left += kTile)
            for (int x = left; x < std::min(left + kTile, width); ++x)
                for (int y = top; y < std::min(top + kTile, height); ++y)
                    out[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(y)] = in[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
}

// How far repeated float addition of increment to a value of magnitude below 2^exponent can
// stray from the exact multiples: in a binade [2^e, 2^(e+1)) every sum that stays there
// rounds by the same R * ulp - |increment| (half an ulp where it is half-way), and a sum that
// changes binade rounds by at most half an ulp of the top binade. Values are monotonic, so
// each binade between the increment's and the top is changed into at most once.
struct AdditionDrift {
    double perStep = 0.0;          // largest error of one addition within a binade
    double atBinadeChanges = 0.0;  // largest total error of the additions that change binade

    AdditionDrift(double increment, int exponent)
    {
        const double magnitude = std::fabs(increment);
        const double halfTopUlp = std::ldexp(1.0, exponent - 25);
        if (magnitude == 0.0) return;
        const int lowest = std::max(std::ilogb(magnitude), -126);
        if (lowest >= exponent - 1) {
            perStep = halfTopUlp;
            atBinadeChanges = 2.0 * halfTopUlp;
            return;
        }
        for (int e = exponent - 1; e >= lowest; --e) {
            const double ulp = std::ldexp(1.0, e - 23);
            const double delta = magnitude / ulp;
            const double nearest = std::nearbyint(delta);
            const bool halfWay = delta - std::floor(delta) == 0.5;
            perStep = std::max(perStep, halfWay || delta >= static_cast<double>(kSignificandBottom) ? ulp / 2.0 : std::fabs(nearest - delta) * ulp);
        }
        atBinadeChanges = (exponent - lowest + 2) * halfTopUlp;
    }
};

// Decides, for a rising light, most rays with one lookup each; the others are marched
// exactly. The proof works on bounds, not on the float positions: a position below 2^k
// rounds by at most E = 2^(k - 25) per addition, so after j additions each component is
// within j * E of its exact real value. A ray's samples in column c of the major axis thus
// lie in a band of rows around its ideal line, at heights between its start height plus
// (distance to c) times the least and the most rise per column. Rays are grouped into bands
// of unit width across the light's direction; per band and column the highest and lowest
// cells the band's rays can sample are known, and running maxima over the columns toward the
// light prove rays clear (every cell on the way below the ray) or blocked (a column whose
// every cell is above the ray, when each column gets a sample). The rise per column understates
// the first column a ray samples, where its second position's exact height (which no later
// sample is below) proves that column instead. Where a bound is doubtful the ray is marched
// exactly, stepping over runs of columns whose cells its bounds keep below it.
constexpr std::uint8_t kUnproven = 0;
constexpr std::uint8_t kProvenClear = 1;
constexpr std::uint8_t kProvenBlocked = 2;

class ClearRayProof {
public:
    // The maxima of a band's columns are kept over blocks of 64, 4096 ... columns.
    static constexpr int kLevelShift = 6;
    // A band holds the rays of this many neighbouring lines across the light's direction: its
    // bounds cost about as much as one line's and take a little more of the cells around.
    static constexpr int kBandLines = 2;

    ClearRayProof(const HeightField& field, const ShadowRays& rays, LightmapTuning::ColumnCopy columnCopy)
        : m_field(field), m_rays(rays)
    {
        const VECTOR3& lt = rays.Toward();
        m_majorIsX = std::fabs(lt.x) >= std::fabs(lt.z);
        const double major = m_majorIsX ? lt.x : lt.z;
        const double minor = m_majorIsX ? lt.z : lt.x;
        m_majorCount = m_majorIsX ? field.Width() : field.Height();
        m_minorCount = m_majorIsX ? field.Height() : field.Width();
        const int largest = std::max(field.Width(), field.Height());
        int exponent = 0;
        while ((1 << exponent) <= largest) ++exponent;
        // Every addition rounds by at most half an ulp of its result.
        const double positionError = std::ldexp(1.0, exponent - 25);
        int heightExponent = 0;
        while (std::ldexp(1.0, heightExponent) <= field.Maximum() + static_cast<double>(lt.y) + 2.0) ++heightExponent;
        const double heightError = std::ldexp(1.0, heightExponent - 25);
        m_along = std::fabs(major);
        m_direction = major < 0.0 ? -1 : 1;
        m_usable = lt.y > 0.0f && std::isfinite(lt.y) && m_along > 8.0 * positionError && lt.y > 4.0 * heightError &&
                   m_majorCount > 2 && m_minorCount > 0;
        if (!m_usable) return;
        m_error = positionError;
        // The drift of the float positions from the ideal ray: per addition at most the
        // increment's own rounding in the binade it runs in, plus a half ulp at each change of
        // binade.
        const AdditionDrift majorDrift(major, exponent);
        const AdditionDrift minorDrift(minor, exponent);
        const AdditionDrift heightDrift(lt.y, heightExponent);
        m_rise = (static_cast<double>(lt.y) - heightDrift.perStep) / (m_along + majorDrift.perStep);
        m_steepest = (static_cast<double>(lt.y) + heightDrift.perStep) / (m_along - majorDrift.perStep);
        m_lowSlack = majorDrift.atBinadeChanges * m_rise + heightDrift.atBinadeChanges + 1e-6;
        m_highSlack = majorDrift.atBinadeChanges * m_steepest + heightDrift.atBinadeChanges + 1e-6;
        m_everyColumn = m_along + positionError < 1.0;
        m_slope = minor / m_along * m_direction;  // minor change per unit of major coordinate
        // A rising ray ends at the highest byte, so it takes no more additions than the climb
        // there or the crossing of the map allow.
        const double crossing = (m_majorCount + 2.0 + majorDrift.atBinadeChanges) / (m_along - majorDrift.perStep) + 2.0;
        const double climb = (field.Maximum() + heightDrift.atBinadeChanges) / (static_cast<double>(lt.y) - heightDrift.perStep) + 2.0;
        const double steps = std::min(crossing, climb);
        const double ratio = std::fabs(minor / m_along);
        const double margin = steps * (minorDrift.perStep + ratio * majorDrift.perStep) + minorDrift.atBinadeChanges +
                              ratio * majorDrift.atBinadeChanges + 1e-6;
        m_columns.resize(static_cast<std::size_t>(m_majorCount));
        for (int column = 0; column < m_majorCount; ++column) {
            ColumnShape& shape = m_columns[static_cast<std::size_t>(column)];
            const double a = m_slope * column;
            const double b = m_slope * (column + 1.0);
            shape.low = std::min(a, b) - margin;
            shape.high = 1.0 + std::max(a, b) + margin;
            shape.firstRow = static_cast<int>(std::floor(shape.low));
            shape.lastRow = static_cast<int>(std::floor(shape.high));
            shape.leastRise = offset(column) * m_rise;
            shape.mostRise = (offset(column) + 1.0) * m_steepest;
            shape.bandShift = static_cast<int>(std::floor(-m_slope * column));
            shape.insideFrom = FirstLineWhere(static_cast<long long>(std::floor(-shape.low)) - 2,
                                              [&](long long line) { return line + shape.low > 0.0; });
            shape.insideTo = FirstLineWhere(static_cast<long long>(std::floor(m_minorCount - shape.high)) - 2, [&](long long line) {
                                 return !(line + shape.high < static_cast<double>(m_minorCount));
                             }) - 1;
        }
        m_firstStep = static_cast<int>(std::floor(m_direction * (2.0 * m_along - 2.0 * m_error)));
        for (int cell = 0; cell < 256; ++cell) {
            const float first = static_cast<float>(cell) + lt.y;
            const float second = first + lt.y;
            m_secondHeight[static_cast<std::size_t>(cell)] = second >= 255.0f ? 255 : static_cast<int>(second);
        }
        chooseLayout(columnCopy);
    }

    bool Usable() const { return m_usable; }

    // Per column of one band: see proveBand. Each thread keeps its own.
    struct BandBounds {
        std::vector<double> reach;        // running maxima of columnReach toward the light
        std::vector<double> wall;
        std::vector<double> columnReach;  // highest cell the band can sample, less the least rise there
        std::vector<std::uint8_t> highest;  // that highest cell itself (0 where the band has none)
        std::vector<std::uint8_t> own;      // per column, the cells of the band's pixels there, line by line
        // levels[k]: maxima of columnReach over blocks of 2^(k * kLevelShift) columns, from k = 1
        // up to a block that holds every column; levels[0] stays empty.
        std::vector<std::vector<double>> levels;
    };

    // Whether the light runs along the columns (z-major) of a map tall enough that its proof
    // reads the cells column by column, from a copy Begin makes, and writes its verdicts the
    // same way, to workspace.
    bool InColumns() const { return m_inColumns; }

    // Before Prove, for a light in columns: the verdicts' workspace.
    std::vector<std::uint8_t>& Begin()
    {
        const std::size_t pixels = static_cast<std::size_t>(m_field.Width()) * static_cast<std::size_t>(m_field.Height());
        m_columnsOfCells = ZeroedLargeBytes(pixels);
        Transpose(m_field.Row(0), m_field.Width(), m_field.Height(), m_columnsOfCells.data());
        m_columnVerdicts = ZeroedLargeBytes(pixels);
        return m_columnVerdicts;
    }

    // After every band is proven: the copy of the cells is released.
    void ReleaseCells() { m_columnsOfCells = {}; }

    // Then the verdicts are turned into rows, and the workspace released.
    void Finish(std::vector<std::uint8_t>& verdicts)
    {
        Transpose(m_columnVerdicts.data(), m_field.Height(), m_field.Width(), verdicts.data());
        m_columnVerdicts = {};
    }

    // Gives the rays of band number index (0 ... BandCount() - 1) their verdicts (one byte per
    // pixel, laid out as the cells are read): kProvenClear or kProvenBlocked.
    void Prove(long long index, BandBounds& bounds, std::vector<std::uint8_t>& verdicts) const
    {
        long long lowBand = 0, highBand = 0;
        bandRange(lowBand, highBand);
        const std::size_t columns = static_cast<std::size_t>(m_majorCount);
        if (bounds.reach.size() != columns) {
            bounds.reach.resize(columns);
            bounds.wall.resize(columns);
            bounds.columnReach.resize(columns);
            bounds.highest.resize(columns);
            bounds.own.resize(columns * kBandLines);
            bounds.levels.assign(1, {});
            // Blocks of up to 2^30 columns, which int offsets hold.
            for (std::size_t blocks = columns; blocks > 1 && bounds.levels.size() * kLevelShift <= 30;) {
                blocks = (blocks + (std::size_t{1} << kLevelShift) - 1) >> kLevelShift;
                bounds.levels.emplace_back(blocks);
            }
        }
        proveBand(lowBand + index, bounds, verdicts);
    }

    long long BandCount() const
    {
        long long low = 0, high = 0;
        bandRange(low, high);
        return high - low + 1;
    }

private:
    static constexpr int kFirstSteps = 4;

    // Whether a z-major light is proven from a column-by-column copy of the cells. The copy
    // costs two transpositions and two pictures of a byte per pixel; in exchange a ray's cells
    // lie in lines instead of one cache line per column it crosses. Processor time of the
    // light in lightmap_bench (--column-copy never / always) on a 2-core AMD EPYC:
    //   light                              reach     4096²      8192²      16384²
    //   low-z (rise 0.04 per column)       6400     0.60/0.60  4.27/3.11      -
    //   high (rise 3.3 per column)           77     0.86/1.01  4.16/4.38  20.1/27.3
    // It pays only for long rays over a map taller than the cache holds rows of.
    static bool UsesColumnCopy(int rows, double reach) { return rows >= 8192 && reach >= 1024.0; }

    void chooseLayout(LightmapTuning::ColumnCopy columnCopy)
    {
        // How many columns a ray can cross before it climbs over the highest byte.
        const double reach = std::min(static_cast<double>(m_majorCount), m_field.Maximum() / m_rise);
        using ColumnCopy = LightmapTuning::ColumnCopy;
        m_inColumns = !m_majorIsX && (columnCopy == ColumnCopy::Always ||
                                      (columnCopy == ColumnCopy::Measured && UsesColumnCopy(m_field.Height(), reach)));
        // Cells and verdicts lie in lines along the major axis, except for a z-major light
        // proven from the field's rows.
        const bool alongMajor = m_majorIsX || m_inColumns;
        m_majorStride = alongMajor ? 1 : static_cast<std::size_t>(m_field.Width());
        m_minorStride = alongMajor ? static_cast<std::size_t>(m_majorCount) : 1;
    }

    // Where cell (major, minor) and its verdict lie: in the field's rows, or in its columns
    // copied out.
    std::size_t indexOf(int major, int minor) const
    {
        return static_cast<std::size_t>(major) * m_majorStride + static_cast<std::size_t>(minor) * m_minorStride;
    }

    // The cells of column major, minor by minor m_minorStride apart.
    const std::uint8_t* columnCells(int major) const
    {
        const std::uint8_t* cells = m_inColumns ? m_columnsOfCells.data() : m_field.Row(0);
        return cells + static_cast<std::size_t>(major) * m_majorStride;
    }

    // The first column from column on toward the light (column itself included) where a ray
    // whose start is start may be blocked, or -1 if there is none. Where the ray enters a
    // block, the largest clear block that begins there is stepped over whole, so a clear
    // stretch of n columns takes about log(n) lookups.
    int firstDoubtfulColumn(const BandBounds& bounds, int column, double start) const
    {
        const double limit = start - 1e-6;
        if (bounds.reach[static_cast<std::size_t>(column)] <= limit) return -1;  // all the way to the edge
        const std::size_t levelCount = bounds.levels.size();
        constexpr int kBlockMask = (1 << kLevelShift) - 1;
        // Columns from c to the next column that is not c's block at level k's.
        const auto clearBlock = [&](int c) {
            int skipped = 0;
            for (std::size_t k = 1; k < levelCount; ++k) {
                const int shift = static_cast<int>(k) * kLevelShift;
                const int within = c & ((1 << shift) - 1);
                const bool enters = m_direction < 0 ? within == (1 << shift) - 1 : within == 0;
                if (!enters || bounds.levels[k][static_cast<std::size_t>(c >> shift)] > limit) break;
                skipped = 1 << shift;
            }
            return skipped;
        };
        if (m_direction < 0) {
            for (int c = column; c >= 0; --c) {
                if ((c & kBlockMask) == kBlockMask) {
                    const int skipped = clearBlock(c);
                    if (skipped > 0) {
                        c -= skipped - 1;
                        continue;
                    }
                }
                if (bounds.columnReach[static_cast<std::size_t>(c)] > limit) return c;
            }
        } else {
            for (int c = column; c < m_majorCount; ++c) {
                if ((c & kBlockMask) == 0) {
                    const int skipped = clearBlock(c);
                    if (skipped > 0) {
                        c += skipped - 1;
                        continue;
                    }
                }
                if (bounds.columnReach[static_cast<std::size_t>(c)] > limit) return c;
            }
        }
        return -1;
    }

    // The ray of pixel (major, minor), marched as the plain form does, except that runs of
    // positions in columns whose cells stay below the ray are stepped over exactly.
    bool reachesLight(const BandBounds& bounds, int major, int minor, double start) const
    {
        using March = ShadowRays::March;
        VECTOR3 p = m_rays.First(m_majorIsX ? major : minor, m_majorIsX ? minor : major);
        if (m_rays.Done(p)) return true;
        bool sampled = false;
        // Most rays the bounds leave open end within a few positions: those go first, one by one.
        for (int step = 0; step < kFirstSteps; ++step) {
            const March march = m_rays.Step(p, sampled);
            if (march != March::Going) return march == March::Lit;
        }
        for (;;) {
            const float along = m_majorIsX ? p.x : p.z;
            const int doubtful = firstDoubtfulColumn(bounds, static_cast<int>(along), start);
            if (doubtful < 0) return true;
            // Positions that stay inside the clear columns before the doubtful one; one step of
            // margin for the rounding of this estimate.
            const double room = m_direction < 0 ? static_cast<double>(along) - (doubtful + 1.0) : doubtful - static_cast<double>(along);
            const std::int64_t clear = static_cast<std::int64_t>(room / (m_along + m_error)) - 1;
            if (clear >= 2) {
                p = m_rays.Advanced(p, clear);
                if (m_rays.Done(p)) return true;
                sampled = true;
                continue;
            }
            const March march = m_rays.Step(p, sampled);
            if (march != March::Going) return march == March::Lit;
        }
    }

    void bandRange(long long& low, long long& high) const
    {
        const double corners[] = {0.0, -m_slope * (m_majorCount - 1), static_cast<double>(m_minorCount - 1),
                                  m_minorCount - 1 - m_slope * (m_majorCount - 1)};
        const long long lowLine = static_cast<long long>(std::floor(*std::min_element(std::begin(corners), std::end(corners)))) - 1;
        const long long highLine = static_cast<long long>(std::floor(*std::max_element(std::begin(corners), std::end(corners)))) + 1;
        // Bands begin at the multiples of kBandLines.
        const auto bandOf = [](long long line) { return line >= 0 ? line / kBandLines : -((-line + kBandLines - 1) / kBandLines); };
        low = bandOf(lowLine);
        high = bandOf(highLine);
    }

    // Distance bound: a sample in column c is at least (offset(c) - direction * start) away.
    double offset(int column) const { return m_direction < 0 ? -(column + 1.0) : static_cast<double>(column); }

    void proveBand(long long band, BandBounds& bounds, std::vector<std::uint8_t>& verdicts) const
    {
        // The band's lines are line ... line + kBandLines - 1: the pixels of line k in column c
        // are at minor k - bandShift, and its rays sample rows k + low ... k + high there.
        const long long line = band * kBandLines;
        constexpr long long kLastLine = kBandLines - 1;
        constexpr double kNothing = -1e30;
        std::vector<double>& reach = bounds.reach;
        std::vector<double>& wall = bounds.wall;
        // reach[c]: highest cell the band can sample in column c, less the least rise there.
        // wall[c]: lowest such cell, less the most rise there, when the whole band is inside
        // the picture in column c and every column gets a sample. The band's rays sample
        // column c between rows line + low and line + kBandLines - 1 + high.
        // Only the columns [begin, end) hold cells of the band; the others hold nothing.
        int begin = 0, end = 0;
        columnsOfBand(line, begin, end);
        const auto nothingOutside = [&](auto& values, auto nothing) {
            std::fill(values.begin(), values.begin() + begin, nothing);
            std::fill(values.begin() + end, values.end(), nothing);
        };
        nothingOutside(bounds.columnReach, kNothing);
        nothingOutside(wall, kNothing);
        nothingOutside(bounds.highest, std::uint8_t{0});
        std::fill(bounds.levels[1].begin(), bounds.levels[1].end(), kNothing);
        for (int column = begin; column < end; ++column) {
            const ColumnShape& shape = m_columns[static_cast<std::size_t>(column)];
            const int first = static_cast<int>(std::max<long long>(0, line + shape.firstRow));
            const int last = static_cast<int>(std::min<long long>(m_minorCount - 1, line + kLastLine + shape.lastRow));
            int highest = 0;
            int lowest = 255;
            const std::uint8_t* cells = columnCells(column);
            for (int row = first; row <= last; ++row) {
                const int cell = cells[static_cast<std::size_t>(row) * m_minorStride];
                highest = std::max(highest, cell);
                lowest = std::min(lowest, cell);
            }
            const std::size_t at = static_cast<std::size_t>(column);
            // The band's pixels lie among the rows just read: their cells are still in the cache.
            for (int k = 0; k < kBandLines; ++k) {
                const long long minor = line + k - shape.bandShift;
                if (minor >= 0 && minor < m_minorCount)
                    bounds.own[at * kBandLines + static_cast<std::size_t>(k)] = cells[static_cast<std::size_t>(minor) * m_minorStride];
            }
            const double columnReach = highest - shape.leastRise;
            bounds.columnReach[at] = columnReach;
            bounds.highest[at] = static_cast<std::uint8_t>(highest);
            double& block = bounds.levels[1][at >> kLevelShift];
            block = std::max(block, columnReach);
            const bool inside = m_everyColumn && line >= shape.insideFrom && line + kLastLine <= shape.insideTo;
            wall[at] = inside ? lowest - shape.mostRise : kNothing;
        }
        buildLevels(bounds);
        // Running maxima over the columns a ray of the band crosses before column c: nothing
        // before the band's columns, the last maxima after them.
        const std::size_t from = static_cast<std::size_t>(begin);
        const std::size_t to = static_cast<std::size_t>(end);
        if (m_direction < 0) {
            std::fill(reach.begin(), reach.begin() + begin, kNothing);
            for (std::size_t column = from; column < to; ++column) {
                reach[column] = column == 0 ? bounds.columnReach[0] : std::max(bounds.columnReach[column], reach[column - 1]);
                wall[column] = column == 0 ? wall[0] : std::max(wall[column], wall[column - 1]);
            }
            std::fill(reach.begin() + end, reach.end(), end > begin ? reach[to - 1] : kNothing);
            std::fill(wall.begin() + end, wall.end(), end > begin ? wall[to - 1] : kNothing);
        } else {
            const std::size_t last = reach.size() - 1;
            std::fill(reach.begin() + end, reach.end(), kNothing);
            for (std::size_t column = to; column-- > from;) {
                reach[column] = column == last ? bounds.columnReach[last] : std::max(bounds.columnReach[column], reach[column + 1]);
                wall[column] = column == last ? wall[last] : std::max(wall[column], wall[column + 1]);
            }
            std::fill(reach.begin(), reach.begin() + begin, end > begin ? reach[from] : kNothing);
            std::fill(wall.begin(), wall.begin() + begin, end > begin ? wall[from] : kNothing);
        }
        for (int major = begin; major < end; ++major) {
            for (int k = 0; k < kBandLines; ++k) {
                const long long minor = line + k - m_columns[static_cast<std::size_t>(major)].bandShift;
                if (minor < 0 || minor >= m_minorCount) continue;
                const int cell = bounds.own[static_cast<std::size_t>(major) * kBandLines + static_cast<std::size_t>(k)];
                // Finish turns the columns of a light proven in columns into rows.
                verdicts[indexOf(major, static_cast<int>(minor))] = verdict(bounds, major, static_cast<int>(minor), cell);
            }
        }
    }

    // The columns [begin, end) where the band from line on has cells: those where its rows
    // line + firstRow ... line + kBandLines - 1 + lastRow meet 0 ... minor count - 1. The rows
    // move monotonically with the column.
    void columnsOfBand(long long line, int& begin, int& end) const
    {
        const auto below = [&](const ColumnShape& shape) { return line + (kBandLines - 1) + shape.lastRow < 0; };
        const auto above = [&](const ColumnShape& shape) { return line + shape.firstRow > m_minorCount - 1; };
        const auto first = m_columns.begin();
        if (m_slope >= 0.0) {
            // Rows rise with the column: below, then meeting, then above.
            begin = static_cast<int>(std::partition_point(first, m_columns.end(), below) - first);
            end = static_cast<int>(std::partition_point(first + begin, m_columns.end(), [&](const ColumnShape& shape) { return !above(shape); }) - first);
        } else {
            begin = static_cast<int>(std::partition_point(first, m_columns.end(), above) - first);
            end = static_cast<int>(std::partition_point(first + begin, m_columns.end(), [&](const ColumnShape& shape) { return !below(shape); }) - first);
        }
    }

    // The block maxima of each level above the first from the level below.
    static void buildLevels(BandBounds& bounds)
    {
        for (std::size_t k = 2; k < bounds.levels.size(); ++k) {
            const std::vector<double>& finer = bounds.levels[k - 1];
            std::vector<double>& blocks = bounds.levels[k];
            for (std::size_t block = 0; block < blocks.size(); ++block) {
                const std::size_t first = block << kLevelShift;
                const std::size_t end = std::min(finer.size(), first + (std::size_t{1} << kLevelShift));
                blocks[block] = *std::max_element(finer.begin() + static_cast<std::ptrdiff_t>(first),
                                                  finer.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
    }

    // cell: the height of pixel (major, minor).
    std::uint8_t verdict(const BandBounds& bounds, int major, int minor, int cell) const
    {
        // The first sampled position is two steps out.
        const int firstColumn = major + m_firstStep;
        if (firstColumn < 0 || firstColumn >= m_majorCount) return kProvenClear;
        const double height = cell;
        const double start = height - m_direction * static_cast<double>(major) * m_rise - m_lowSlack;
        if (bounds.reach[static_cast<std::size_t>(firstColumn)] <= start - 1e-6) return kProvenClear;
        // Every sample lies at least as high as the second position, which the per-column rise
        // understates in the first column: that column is proven by the second position's
        // height, the columns beyond it as above.
        if (bounds.highest[static_cast<std::size_t>(firstColumn)] <= m_secondHeight[static_cast<std::size_t>(cell)]) {
            const int next = firstColumn + m_direction;
            if (next < 0 || next >= m_majorCount || bounds.reach[static_cast<std::size_t>(next)] <= start - 1e-6)
                return kProvenClear;
        }
        // Columns beyond the one the second position may reach hold samples of the third
        // position on.
        const int beyond = firstColumn + m_direction;
        if (beyond >= 0 && beyond < m_majorCount) {
            const double top = height - m_direction * static_cast<double>(major) * m_steepest + m_highSlack;
            if (bounds.wall[static_cast<std::size_t>(beyond)] > top + 1e-6) return kProvenBlocked;
        }
        return reachesLight(bounds, major, minor, start) ? kProvenClear : kProvenBlocked;
    }

    // The least line from guess on where holds(line), for a condition that stays true once it
    // is; guess is at most a few lines below it.
    template <typename Condition>
    static long long FirstLineWhere(long long guess, const Condition& holds)
    {
        while (holds(guess)) --guess;
        while (!holds(guess)) ++guess;
        return guess;
    }

    // What a band's bounds need of each column, the same for every band.
    struct ColumnShape {
        double low = 0.0, high = 0.0;    // rows a line's rays sample, less the line
        int firstRow = 0, lastRow = 0;   // their floors
        double leastRise = 0.0;          // offset(column) times the least rise per column
        double mostRise = 0.0;           // (offset(column) + 1) times the most
        // The line of pixel (column, minor) is minor + bandShift: floor(minor - slope * column),
        // formed so that each column's pixels fall into consecutive lines.
        int bandShift = 0;
        // The lines whose rows lie wholly inside the picture in this column: line + low > 0
        // and line + high < the minor count.
        long long insideFrom = 0, insideTo = -1;
    };

    const HeightField& m_field;
    const ShadowRays& m_rays;
    std::vector<ColumnShape> m_columns;
    std::vector<std::uint8_t> m_columnsOfCells;  // z-major: cell (x, y) at x * height + y
    std::vector<std::uint8_t> m_columnVerdicts;  // z-major: the same layout
    int m_firstStep = 0;  // columns from a pixel to the farthest its second position can reach
    // Per starting cell height, the truncated height of the ray's second position (at most
    // 255): a rising ray's samples are never lower, so cells up to it cannot block them.
    std::array<int, 256> m_secondHeight{};
    bool m_majorIsX = true;
    bool m_inColumns = false;
    std::size_t m_majorStride = 1;  // see indexOf
    std::size_t m_minorStride = 1;
    bool m_usable = false;
    bool m_everyColumn = false;  // whether one step moves less than a column
    int m_majorCount = 0;
    int m_minorCount = 0;
    int m_direction = -1;
    double m_along = 0.0;
    double m_error = 0.0;
    double m_rise = 0.0;      // least rise per column
    double m_steepest = 0.0;  // most rise per column
    double m_lowSlack = 0.0;   // how far below the least rise a ray may start, from changes of binade
    double m_highSlack = 0.0;  // how far above the most rise
    double m_slope = 0.0;
};

// Hands out items (rows, bands) to workers and lets the calling thread report them in order.
class WorkSchedule {
public:
    explicit WorkSchedule(int rows) : m_rows(rows), m_done(static_cast<std::size_t>(rows)) {}

    // The next row to compute, or -1 when all are handed out.
    int Take()
    {
        const int row = m_next.fetch_add(1);
        return row < m_rows ? row : -1;
    }

    void Finish(int row)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done[static_cast<std::size_t>(row)] = 1;
        }
        m_changed.notify_all();
    }

    bool IsDone(int row)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done[static_cast<std::size_t>(row)] != 0;
    }

    void WaitFor(int row)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done[static_cast<std::size_t>(row)] != 0; });
    }

private:
    int m_rows;
    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_done;
};

// Runs work(item, scratch) for items 0 ... count - 1 on the calling thread and up to
// threadCount - 1 helpers, each with a Scratch of its own; the calling thread calls
// finished(item) for every item in order, as soon as it and all before it are done.
template <typename Scratch, typename Work, typename Finished>
void RunInOrder(int count, unsigned threadCount, const Work& work, const Finished& finished)
{
    WorkSchedule schedule(count);
    const auto help = [&] {
        Scratch scratch;
        for (int item = schedule.Take(); item >= 0; item = schedule.Take()) {
            work(item, scratch);
            schedule.Finish(item);
        }
    };
    std::vector<std::thread> helpers;
    const long long helperCount = std::min<long long>(threadCount, count) - 1;
    for (long long i = 0; i < helperCount; ++i) helpers.emplace_back(help);
    Scratch scratch;
    for (int reported = 0; reported < count; ++reported) {
        while (!schedule.IsDone(reported)) {
            const int item = schedule.Take();
            if (item < 0) {
                schedule.WaitFor(reported);
                break;
            }
            work(item, scratch);
            schedule.Finish(item);
        }
        finished(reported);
    }
    for (std::thread& helper : helpers) helper.join();
}

// Three floats that stay in registers, with the operations of VECTOR3 in its order.
struct Triple {
    float x, y, z;
};

inline Triple CrossOf(const Triple& a, const Triple& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Triple Plus(const Triple& a, const Triple& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// v * (1 / |v|), as VECTOR3::Normalize forms it.
inline Triple Normalized(const Triple& v)
{
    const float inverse = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

// The surface normals of the interior pixels 1 ... width - 2 of an interior row, given the
// height rows above, at and below it: the normalised sum of the normalised cross products of
// the vectors to the four direct neighbours. The vectors from pixel (x, h, y) to its
// neighbours, (x, hu, y - 1) - (x, h, y) and so on, have the whole-number components written
// below, exactly as the float subtractions give them. The arrays must not overlap.
VEK_VECTOR_CLONES void RowNormals(const std::uint8_t* __restrict above, const std::uint8_t* __restrict row,
                                  const std::uint8_t* __restrict below, int width, float* __restrict normalX,
                                  float* __restrict normalY, float* __restrict normalZ)
{
    for (int x = 1; x < width - 1; ++x) {
        const float height = row[x];
        const Triple up{0.0f, static_cast<float>(above[x]) - height, -1.0f};
        const Triple right{1.0f, static_cast<float>(row[x + 1]) - height, 0.0f};
        const Triple down{0.0f, static_cast<float>(below[x]) - height, 1.0f};
        const Triple left{-1.0f, static_cast<float>(row[x - 1]) - height, 0.0f};
        Triple sum = Normalized(CrossOf(right, up));
        sum = Plus(sum, Normalized(CrossOf(down, right)));
        sum = Plus(sum, Normalized(CrossOf(left, down)));
        sum = Plus(sum, Normalized(CrossOf(up, left)));
        const Triple normal = Normalized(sum);
        normalX[x] = normal.x;
        normalY[x] = normal.y;
        normalZ[x] = normal.z;
    }
}

// Adds a light whose verdicts are known to the interior pixels 1 ... end - 1 of a row, as the
// pixel-by-pixel form does: nothing where the normal faces away or the ray is blocked, else
// colour * min(intensity, 1). The arrays must not overlap.
VEK_VECTOR_CLONES void AddProvenLight(const float* __restrict normalX, const float* __restrict normalY,
                                      const float* __restrict normalZ, const std::uint8_t* __restrict verdicts,
                                      VECTOR3 toward, VECTOR4 colour, float* __restrict red, float* __restrict green,
                                      float* __restrict blue, float* __restrict alpha, int end)
{
    for (int x = 1; x < end; ++x) {
        float intensity = normalX[x] * toward.x + normalY[x] * toward.y + normalZ[x] * toward.z;
        const bool lit = !(intensity < 0.0f) & (verdicts[x] == kProvenClear);
        intensity = intensity > 1.0f ? 1.0f : intensity;
        red[x] = lit ? red[x] + colour.x * intensity : red[x];
        green[x] = lit ? green[x] + colour.y * intensity : green[x];
        blue[x] = lit ? blue[x] + colour.z * intensity : blue[x];
        alpha[x] = lit ? alpha[x] + colour.w * intensity : alpha[x];
    }
}

// ColourByte for a whole row of components into pixels of four bytes.
VEK_VECTOR_CLONES void StoreColourBytes(const float* __restrict red, const float* __restrict green,
                                        const float* __restrict blue, const float* __restrict alpha,
                                        std::uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        out[4 * x + 0] = ColourByte(red[x]);
        out[4 * x + 1] = ColourByte(green[x]);
        out[4 * x + 2] = ColourByte(blue[x]);
        out[4 * x + 3] = ColourByte(alpha[x]);
    }
}

class RowLighter {
public:
    RowLighter(const HeightField& field, const LightmapLighting& lighting) : m_field(field), m_base(lighting.base)
    {
        for (const LightmapLight& light : lighting.lights) {
            if (!UsableDirection(light.direction)) continue;
            m_rays.emplace_back(field, light.direction);
            m_colors.push_back(light.color);
        }
        m_proven.resize(m_rays.size());
    }

    std::size_t LightCount() const { return m_rays.size(); }
    const ShadowRays& Rays(std::size_t i) const { return m_rays[i]; }

    // Light i's verdicts, one byte per pixel, all kUnproven until its proof fills them.
    std::vector<std::uint8_t>& ProvenVerdicts(std::size_t i)
    {
        m_proven[i] = ZeroedLargeBytes(static_cast<std::size_t>(m_field.Width()) * static_cast<std::size_t>(m_field.Height()));
        return m_proven[i];
    }

    // Work space of one thread.
    struct Scratch {
        std::vector<float> normalX, normalY, normalZ;
        std::array<std::vector<float>, 4> colour;  // the row's r, g, b, a
    };

    void Light(int y, std::uint8_t* out, Scratch& scratch) const
    {
        const int width = m_field.Width();
        const bool borderRow = y == 0 || y == m_field.Height() - 1;
        const std::size_t size = static_cast<std::size_t>(width);
        scratch.normalX.resize(size);
        scratch.normalY.resize(size);
        scratch.normalZ.resize(size);
        const float base[4] = {m_base.x, m_base.y, m_base.z, m_base.w};
        for (std::size_t c = 0; c < 4; ++c) scratch.colour[c].assign(size, base[c]);
        if (!borderRow)
            RowNormals(m_field.Row(y - 1), m_field.Row(y), m_field.Row(y + 1), width, scratch.normalX.data(),
                       scratch.normalY.data(), scratch.normalZ.data());
        for (std::size_t i = 0; i < m_rays.size(); ++i) {
            const std::vector<std::uint8_t>& proven = m_proven[i];
            if (borderRow || proven.empty() || width < 3) {
                for (int x = 0; x < width; ++x) addLight(i, x, y, borderRow || x == 0 || x == width - 1, scratch);
                continue;
            }
            const std::uint8_t* verdicts = &proven[static_cast<std::size_t>(y) * size];
            AddProvenLight(scratch.normalX.data(), scratch.normalY.data(), scratch.normalZ.data(), verdicts, m_rays[i].Toward(),
                           m_colors[i], scratch.colour[0].data(), scratch.colour[1].data(), scratch.colour[2].data(),
                           scratch.colour[3].data(), width - 1);
            addLight(i, 0, y, true, scratch);
            addLight(i, width - 1, y, true, scratch);
        }
        StoreColourBytes(scratch.colour[0].data(), scratch.colour[1].data(), scratch.colour[2].data(), scratch.colour[3].data(),
                         out, width);
    }

private:
    // Light i's part of pixel x of row y, one pixel at a time; border pixels take intensity 1.
    void addLight(std::size_t i, int x, int y, bool border, Scratch& scratch) const
    {
        const std::size_t at = static_cast<std::size_t>(x);
        float intensity = 1.0f;
        if (!border) {
            const VECTOR3 normal(scratch.normalX[at], scratch.normalY[at], scratch.normalZ[at]);
            intensity = Dot(normal, m_rays[i].Toward());
            if (intensity < 0.0f) return;
            if (intensity > 1.0f) intensity = 1.0f;
        }
        const std::vector<std::uint8_t>& proven = m_proven[i];
        const std::uint8_t verdict = proven.empty() ? kUnproven : proven[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_field.Width()) + at];
        if (verdict == kProvenBlocked) return;
        if (verdict == kUnproven && !m_rays[i].Reaches(x, y)) return;
        const VECTOR4& k = m_colors[i];
        scratch.colour[0][at] += k.x * intensity;
        scratch.colour[1][at] += k.y * intensity;
        scratch.colour[2][at] += k.z * intensity;
        scratch.colour[3][at] += k.w * intensity;
    }

    const HeightField& m_field;
    VECTOR4 m_base;
    std::vector<ShadowRays> m_rays;
    std::vector<VECTOR4> m_colors;
    std::vector<std::vector<std::uint8_t>> m_proven;  // per light: each pixel's verdict; empty when its rays are marched
};

unsigned WorkerCount(const LightmapRequest& request)
{
    unsigned count = request.threadCount != 0 ? request.threadCount : std::thread::hardware_concurrency();
    count = std::max(1u, std::min(count, 64u));
    return std::min(count, std::max(1u, request.height));
}

} // namespace

std::vector<std::uint8_t> GenerateLightmap(const LightmapRequest& request) { return GenerateLightmap(request, {}); }

std::uint64_t LightmapPeakBytes(std::uint64_t pixelCount, std::size_t lightCount)
{
    // Per pixel: the picture (4), the heights (1), each light's verdicts (1), the cells and
    // verdicts of a light proven column by column while it is proven (2), the height tiles
    // (under 1); the threads' rows and the blur's bands come to a few megabytes.
    constexpr std::uint64_t kFewMegabytes = std::uint64_t{64} << 20;
    return pixelCount * (8 + static_cast<std::uint64_t>(lightCount)) + kFewMegabytes;
}

std::vector<std::uint8_t> GenerateLightmap(const LightmapRequest& request, std::vector<std::uint8_t> storage)
{
    const std::size_t rowBytes = static_cast<std::size_t>(request.width) * 4;
    if (request.width == 0 || request.height == 0) return {};
    assert(request.pixels != nullptr);

    // The heights are copied before anything is written, so that they may lie in storage.
    HeightField field(request.pixels, request.width, request.height);
    // Every byte of the lightmap is written below.
    std::vector<std::uint8_t> lightmap = storage.size() >= rowBytes * request.height ? std::move(storage) : ZeroedLargeBytes(rowBytes * request.height);
    lightmap.resize(rowBytes * request.height);
    RowLighter lighter(field, request.lighting);
    std::vector<ClearRayProof> proofs;
    std::vector<std::size_t> proven;  // the lights the proofs belong to
    for (std::size_t i = 0; i < lighter.LightCount(); ++i) {
        ClearRayProof proof(field, lighter.Rays(i), request.tuning.columnCopy);
        if (!proof.Usable()) continue;
        proofs.push_back(std::move(proof));
        proven.push_back(i);
    }
    if (proven.size() < lighter.LightCount()) field.BuildTiles();

    // Each proof and the lighting of the rows take an equal share of the progress.
    const unsigned threads = WorkerCount(request);
    const float passes = static_cast<float>(proofs.size() + 1);
    for (std::size_t k = 0; k < proofs.size(); ++k) {
        ClearRayProof& proof = proofs[k];
        // A light in columns gets its verdicts in rows only once its cells' copy is gone.
        std::vector<std::uint8_t>& written = proof.InColumns() ? proof.Begin() : lighter.ProvenVerdicts(proven[k]);
        const int bands = static_cast<int>(proof.BandCount());
        RunInOrder<ClearRayProof::BandBounds>(
            bands, threads, [&](int band, ClearRayProof::BandBounds& bounds) { proof.Prove(band, bounds, written); },
            [&](int band) {
                if (!request.progress) return;
                // One report per line of the band.
                const float lines = static_cast<float>(bands) * ClearRayProof::kBandLines;
                for (int line = 0; line < ClearRayProof::kBandLines; ++line)
                    request.progress((static_cast<float>(k) + static_cast<float>(band * ClearRayProof::kBandLines + line) / lines) / passes);
            });
        if (proof.InColumns()) {
            proof.ReleaseCells();
            proof.Finish(lighter.ProvenVerdicts(proven[k]));
        }
    }
    const int rows = static_cast<int>(request.height);
    const float lit = static_cast<float>(proofs.size());
    RunInOrder<RowLighter::Scratch>(
        rows, threads,
        [&](int row, RowLighter::Scratch& scratch) { lighter.Light(row, &lightmap[rowBytes * static_cast<std::size_t>(row)], scratch); },
        [&](int row) {
            if (!request.progress) return;
            const float fraction = static_cast<float>(row) / static_cast<float>(request.height);
            request.progress(proofs.empty() ? fraction : (lit + fraction) / passes);
        });
    return lightmap;
}
