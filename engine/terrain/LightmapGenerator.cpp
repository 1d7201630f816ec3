#include "terrain/LightmapGenerator.h"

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
        const std::uint32_t biased = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xffu;
        return std::copysign(std::ldexp(static_cast<double>(m_entries[biased].steps), static_cast<int>(biased) - 127 - 23),
                             static_cast<double>(m_increment));
    }

private:
    struct Entry {
        bool usable = false;
        std::int64_t steps = 0;       // R: ulps per addition
        std::int64_t floorDelta = 0;  // floor(|increment| / ulp)
        std::int64_t ceilDelta = 0;   // ceil(|increment| / ulp)
        bool stuckAtBottom = false;   // whether 2^e stays 2^e when stepping toward zero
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
        m_heights.resize(count);
        for (std::size_t i = 0; i < count; ++i) m_heights[i] = pixels[i * 4];
        m_maximum = count == 0 ? 0 : *std::max_element(m_heights.begin(), m_heights.end());
        for (std::size_t level = 0; level < kTileShifts.size(); ++level) buildTiles(level);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Maximum() const { return m_maximum; }
    int At(int x, int y) const { return m_heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)]; }
    const std::uint8_t* Row(int y) const { return &m_heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)]; }
    int TileMaximum(std::size_t level, int x, int y) const
    {
        const int shift = kTileShifts[level];
        return m_tiles[level][static_cast<std::size_t>(y >> shift) * m_tileColumns[level] + static_cast<std::size_t>(x >> shift)];
    }

private:
    void buildTiles(std::size_t level)
    {
        const int shift = kTileShifts[level];
        const int side = 1 << shift;
        const std::size_t columns = static_cast<std::size_t>((m_width + side - 1) >> shift);
        const std::size_t rows = static_cast<std::size_t>((m_height + side - 1) >> shift);
        m_tileColumns[level] = columns;
        std::vector<std::uint8_t>& tiles = m_tiles[level];
        tiles.assign(columns * rows, 0);
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* row = Row(y);
            std::uint8_t* tileRow = &tiles[static_cast<std::size_t>(y >> shift) * columns];
            for (int x = 0; x < m_width; ++x) {
                std::uint8_t& tile = tileRow[x >> shift];
                tile = std::max(tile, row[x]);
            }
        }
    }

    int m_width;
    int m_height;
    int m_maximum = 0;
    std::vector<std::uint8_t> m_heights;
    std::array<std::vector<std::uint8_t>, kTileShifts.size()> m_tiles;
    std::array<std::size_t, kTileShifts.size()> m_tileColumns{};
};

// One light's shadow rays over one height field.
class ShadowRays {
public:
    ShadowRays(const HeightField& field, const VECTOR3& direction)
        : m_field(field), m_lt(-direction.x, -direction.y, direction.z), m_stepX(m_lt.x), m_stepY(m_lt.y), m_stepZ(m_lt.z)
    {
    }

    const VECTOR3& Toward() const { return m_lt; }

    // Whether the ray from pixel (x, y) reaches the light.
    bool Reaches(int x, int y) const
    {
        const float width = static_cast<float>(m_field.Width());
        const float height = static_cast<float>(m_field.Height());
        const bool rising = m_lt.y > 0.0f;
        const float top = static_cast<float>(m_field.Maximum());
        VECTOR3 p(static_cast<float>(x), static_cast<float>(m_field.At(x, y)), static_cast<float>(y));
        p = p + m_lt;  // the first position is tested but not sampled
        if (!(p.x > 0.0f && p.x < width && p.z > 0.0f && p.z < height)) return true;
        if (rising && p.y >= top) return true;
        bool sampled = false;
        for (;;) {
            if (skip(p)) {
                if (!(p.x > 0.0f && p.x < width && p.z > 0.0f && p.z < height)) return true;
                if (rising && p.y >= top) return true;
                sampled = true;
            }
            const VECTOR3 next = p + m_lt;
            if (sampled && next.x == p.x && next.y == p.y && next.z == p.z) return true;
            p = next;
            if (!(p.x > 0.0f && p.x < width && p.z > 0.0f && p.z < height)) return true;
            if (BlocksRay(m_field.At(static_cast<int>(p.x), static_cast<int>(p.z)), p.y)) return false;
            sampled = true;
            if (rising && p.y >= top) return true;
        }
    }

private:
    // Advances p over a stretch of positions that provably cannot block; false if none.
    bool skip(VECTOR3& p) const
    {
        const int cellX = static_cast<int>(p.x);
        const int cellZ = static_cast<int>(p.z);
        const bool rising = m_lt.y >= 0.0f;
        int chosen = -1;
        for (std::size_t level = 0; level < kTileShifts.size(); ++level) {
            const int tileMax = m_field.TileMaximum(level, cellX, cellZ);
            if (p.y < HarmlessFrom(tileMax)) break;
            chosen = static_cast<int>(level);
        }
        if (chosen < 0) return false;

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
};

// 1 / sqrt(s) for the exact integer squared lengths of the neighbour cross products.
class InverseLengths {
public:
    InverseLengths()
    {
        m_values.resize(kLargest + 1);
        for (int s = 0; s <= kLargest; ++s) m_values[static_cast<std::size_t>(s)] = 1.0f / std::sqrt(static_cast<float>(s));
    }
    // v's components are whole numbers; v.Normalize() gives the same result.
    VECTOR3 Normalized(const VECTOR3& v) const
    {
        const float inverse = m_values[static_cast<std::size_t>(v.LengthSquared())];
        return v * inverse;
    }

private:
    static constexpr int kLargest = 2 * 255 * 255 + 1;
    std::vector<float> m_values;
};

VECTOR3 SurfaceNormal(const InverseLengths& inverse, const HeightField& field, int x, int y)
{
    const auto point = [&](int px, int py) {
        return VECTOR3(static_cast<float>(px), static_cast<float>(field.At(px, py)), static_cast<float>(py));
    };
    const VECTOR3 p0 = point(x, y);
    const VECTOR3 up = point(x, y - 1) - p0;
    const VECTOR3 right = point(x + 1, y) - p0;
    const VECTOR3 down = point(x, y + 1) - p0;
    const VECTOR3 left = point(x - 1, y) - p0;
    VECTOR3 sum = inverse.Normalized(Cross(right, up));
    sum = sum + inverse.Normalized(Cross(down, right));
    sum = sum + inverse.Normalized(Cross(left, down));
    sum = sum + inverse.Normalized(Cross(up, left));
    sum.Normalize();
    return sum;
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
    }

    void Light(int y, std::uint8_t* out) const
    {
        const int width = m_field.Width();
        const bool borderRow = y == 0 || y == m_field.Height() - 1;
        for (int x = 0; x < width; ++x) {
            const bool border = borderRow || x == 0 || x == width - 1;
            const VECTOR3 normal = border ? VECTOR3_ZERO : SurfaceNormal(m_inverse, m_field, x, y);
            VECTOR4 q = m_base;
            for (std::size_t i = 0; i < m_rays.size(); ++i) {
                float intensity = 1.0f;
                if (!border) {
                    intensity = Dot(normal, m_rays[i].Toward());
                    if (intensity < 0.0f) continue;
                    if (intensity > 1.0f) intensity = 1.0f;
                }
                if (!m_rays[i].Reaches(x, y)) continue;
                const VECTOR4& k = m_colors[i];
                q.x += k.x * intensity;
                q.y += k.y * intensity;
                q.z += k.z * intensity;
                q.w += k.w * intensity;
            }
            std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
            pixel[0] = ColourByte(q.x);
            pixel[1] = ColourByte(q.y);
            pixel[2] = ColourByte(q.z);
            pixel[3] = ColourByte(q.w);
        }
    }

private:
    const HeightField& m_field;
    VECTOR4 m_base;
    InverseLengths m_inverse;
    std::vector<ShadowRays> m_rays;
    std::vector<VECTOR4> m_colors;
};

// Hands out rows to workers and lets the calling thread report them in order.
class RowSchedule {
public:
    explicit RowSchedule(int rows) : m_rows(rows), m_done(static_cast<std::size_t>(rows)) {}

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

unsigned WorkerCount(const LightmapRequest& request)
{
    unsigned count = request.threadCount != 0 ? request.threadCount : std::thread::hardware_concurrency();
    count = std::max(1u, std::min(count, 64u));
    return std::min(count, std::max(1u, request.height));
}

} // namespace

std::vector<std::uint8_t> GenerateLightmap(const LightmapRequest& request)
{
    const std::size_t rowBytes = static_cast<std::size_t>(request.width) * 4;
    std::vector<std::uint8_t> lightmap(rowBytes * request.height, 0);
    if (request.width == 0 || request.height == 0) return lightmap;
    assert(request.pixels != nullptr);

    const HeightField field(request.pixels, request.width, request.height);
    const RowLighter lighter(field, request.lighting);
    const int rows = static_cast<int>(request.height);
    RowSchedule schedule(rows);
    const auto work = [&] {
        for (int row = schedule.Take(); row >= 0; row = schedule.Take()) {
            lighter.Light(row, &lightmap[rowBytes * static_cast<std::size_t>(row)]);
            schedule.Finish(row);
        }
    };

    // The calling thread computes rows too, but reports every finished row first.
    std::vector<std::thread> workers;
    const unsigned helpers = WorkerCount(request) - 1;
    for (unsigned i = 0; i < helpers; ++i) workers.emplace_back(work);
    for (int reported = 0; reported < rows; ++reported) {
        while (!schedule.IsDone(reported)) {
            const int row = schedule.Take();
            if (row < 0) {
                schedule.WaitFor(reported);
                break;
            }
            lighter.Light(row, &lightmap[rowBytes * static_cast<std::size_t>(row)]);
            schedule.Finish(row);
        }
        if (request.progress) request.progress(static_cast<float>(reported) / static_cast<float>(request.height));
    }
    for (std::thread& worker : workers) worker.join();
    return lightmap;
}
