#include "terrain/PlainLightmap.h"

#include "terrain/LightmapGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

// A heightmap in the texture layout: byte 0 is the height, the rest is noise the generator
// must ignore.
struct Heightmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    Heightmap(std::uint32_t w, std::uint32_t h, int fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 77)
    {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) Set(static_cast<int>(x), static_cast<int>(y), fill);
    }
    void Set(int x, int y, int value) { pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4] = static_cast<std::uint8_t>(value); }
    const std::uint8_t* Pixel(const std::vector<std::uint8_t>& lightmap, int x, int y) const
    {
        return &lightmap[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    }
};

// Rough noise, or smooth hills (a sum of bumps) that leave room for long clear stretches.
Heightmap RandomHeightmap(std::uint32_t w, std::uint32_t h, unsigned seed, bool smooth)
{
    Heightmap map(w, h);
    std::mt19937 random(seed);
    if (!smooth) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) map.Set(static_cast<int>(x), static_cast<int>(y), byte(random) / (1 + (x + y) % 5));
        return map;
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Bump { double x, y, radius, top; };
    std::vector<Bump> bumps;
    for (int i = 0; i < 12; ++i) bumps.push_back({unit(random) * w, unit(random) * h, 3 + unit(random) * w / 4, unit(random) * 160});
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            double value = 20.0 * unit(random);
            for (const Bump& bump : bumps) {
                const double dx = (x - bump.x) / bump.radius;
                const double dy = (y - bump.y) / bump.radius;
                value += bump.top * std::exp(-(dx * dx + dy * dy));
            }
            map.Set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::min(255.0, value)));
        }
    }
    return map;
}

LightmapLighting OneLight(const VECTOR3& direction, const VECTOR4& ambient = {0.15f, 0.15f, 0.15f, 1.0f},
                          const VECTOR4& color = {1.0f, 1.0f, 1.0f, 1.0f})
{
    LightmapLighting lighting;
    lighting.base = ambient;
    lighting.lights.push_back({direction, color});
    return lighting;
}

// The direction a light gets from SetPosition p: normalize(-p).
VECTOR3 FromPosition(float x, float y, float z)
{
    VECTOR3 d(-x, -y, -z);
    d.Normalize();
    return d;
}

std::vector<std::uint8_t> Generate(const Heightmap& map, const LightmapLighting& lighting, unsigned threads = 0,
                                   std::vector<float>* progress = nullptr, const LightmapTuning& tuning = {})
{
    LightmapRequest request;
    request.tuning = tuning;
    request.pixels = map.pixels.data();
    request.width = map.width;
    request.height = map.height;
    request.lighting = lighting;
    request.threadCount = threads;
    if (progress != nullptr) request.progress = [progress](float f) { progress->push_back(f); };
    return GenerateLightmap(request);
}

// Index of the first differing byte, or -1.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

// Every arrangement of the work the generator can choose between, whatever the map's size.
struct NamedTuning {
    const char* name;
    LightmapTuning tuning;
};

const NamedTuning kTunings[] = {
    {"z-major lights proven from the rows", {LightmapTuning::ColumnCopy::Never}},
    {"z-major lights proven from a copy of the columns", {LightmapTuning::ColumnCopy::Always}},
};

void ExpectSameAsPlain(const Heightmap& map, const LightmapLighting& lighting, const char* what)
{
    const std::vector<std::uint8_t> expected = plain::Lightmap(map.pixels.data(), map.width, map.height, lighting);
    for (const NamedTuning& tuning : kTunings) {
        const std::vector<std::uint8_t> actual = Generate(map, lighting, 0, nullptr, tuning.tuning);
        const long at = FirstDifference(expected, actual);
        EXPECT_EQ(at, -1) << what << ", " << tuning.name << ": first difference at pixel " << at / 4 << " (x "
                          << (at / 4) % map.width << ", y " << (at / 4) / map.width << ") of " << map.width << " x " << map.height;
    }
}

struct NamedDirection {
    const char* name;
    VECTOR3 direction;
};

const std::vector<NamedDirection>& Directions()
{
    static const std::vector<NamedDirection> directions = {
        {"default (1, 1, 1), never normalised", {1.0f, 1.0f, 1.0f}},
        {"low light from SetPosition(-100, 4, 10)", FromPosition(-100.0f, 4.0f, 10.0f)},
        {"x-major falling toward +x", FromPosition(-30.0f, 6.0f, -11.0f)},
        {"z-major toward +z", FromPosition(3.0f, 9.0f, -40.0f)},
        {"z-major toward -z", FromPosition(-7.0f, 5.0f, 33.0f)},
        {"steep", FromPosition(0.5f, 20.0f, -0.25f)},
        {"diagonal", FromPosition(10.0f, 3.0f, 10.0f)},
        {"upward light (rays descend)", FromPosition(-20.0f, -5.0f, 8.0f)},
        {"grazing upward", FromPosition(40.0f, -0.3f, -9.0f)},
        {"horizontal", {0.8f, 0.0f, -0.6f}},
        {"tiny horizontal part, down", {1e-4f, -1.0f, -3e-5f}},
        {"tiny horizontal part, up", {-2e-4f, 1.0f, 1e-4f}},
        {"straight down", {0.0f, -1.0f, 0.0f}},
        {"straight up", {0.0f, 1.0f, 0.0f}},
        {"long unnormalised", {-3.5f, -2.0f, 1.25f}},
        {"short unnormalised", {0.031f, -0.007f, -0.0221f}},
    };
    return directions;
}

TEST(LightmapGenerator, MatchesThePlainFormForEveryDirectionOnRoughAndSmoothMaps)
{
    const Heightmap maps[] = {RandomHeightmap(23, 17, 1, false), RandomHeightmap(64, 48, 2, true),
                              RandomHeightmap(130, 9, 3, true), RandomHeightmap(5, 70, 4, false)};
    for (const Heightmap& map : maps)
        for (const NamedDirection& entry : Directions()) ExpectSameAsPlain(map, OneLight(entry.direction), entry.name);
}

TEST(LightmapGenerator, MatchesThePlainFormForRandomDirections)
{
    const Heightmap map = RandomHeightmap(96, 80, 11, true);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
        VECTOR3 d(spread(random), spread(random) * (i % 3 == 0 ? 0.05f : 1.0f), spread(random));
        if (i % 2 == 0) d.Normalize();
        ExpectSameAsPlain(map, OneLight(d), "random direction");
    }
}

// Rays that cross binade boundaries of the position (512, 1024) and of the height (64, 128)
// over long clear stretches, where the generator skips positions.
TEST(LightmapGenerator, MatchesThePlainFormOnLongRays)
{
    const Heightmap wide = RandomHeightmap(1100, 6, 21, true);
    ExpectSameAsPlain(wide, OneLight(FromPosition(-100.0f, 4.0f, 0.3f)), "long x-major ray");
    ExpectSameAsPlain(wide, OneLight(FromPosition(100.0f, 1.5f, -0.1f)), "long ray toward +x");
    ExpectSameAsPlain(wide, OneLight({-0.9999f, -0.0137f, 0.0001f}), "long unnormalised ray");
    const Heightmap tall = RandomHeightmap(7, 1030, 22, true);
    ExpectSameAsPlain(tall, OneLight(FromPosition(0.1f, 6.0f, 100.0f)), "long z-major ray");
}

// Terrain that rises toward the light at the rays' own slope, give or take a unit, so that
// rays run along it and graze cell tops for hundreds of columns: the bounds decide few of them
// and the march must step over clear columns exactly. Spikes stand at the edges of runs of 64
// columns, and the long ramp crosses the position binades at 512 and 1024 and the height
// binade at 64.
Heightmap RampAlongTheRays(std::uint32_t w, std::uint32_t h, const VECTOR3& direction, int base, unsigned seed)
{
    const VECTOR3 toward(-direction.x, -direction.y, direction.z);
    const bool majorIsX = std::fabs(toward.x) >= std::fabs(toward.z);
    const float along = majorIsX ? toward.x : toward.z;
    const double rise = toward.y / std::fabs(along);
    const int length = static_cast<int>(majorIsX ? w : h);
    Heightmap map(w, h);
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const int column = static_cast<int>(majorIsX ? x : y);
            const int travelled = along < 0.0f ? length - 1 - column : column;  // from the far side toward the light
            int value = static_cast<int>(std::floor(base + travelled * rise)) + static_cast<int>(random() % 4) - 2;
            if (column % 64 == 63 || column % 64 == 0) value += static_cast<int>(random() % 3);
            map.Set(static_cast<int>(x), static_cast<int>(y), std::clamp(value, 0, 255));
        }
    return map;
}

TEST(LightmapGenerator, MatchesThePlainFormOnRampsAlongTheRays)
{
    const struct {
        const char* name;
        std::uint32_t width, height;
        VECTOR3 direction;
    } ramps[] = {
        {"toward -x", 300, 23, FromPosition(-100.0f, 4.0f, 10.0f)},
        {"toward +x", 260, 19, FromPosition(100.0f, 3.0f, -7.0f)},
        {"toward +z", 21, 280, FromPosition(8.0f, 5.0f, -90.0f)},
        {"toward -z", 17, 270, FromPosition(-6.0f, 2.0f, 70.0f)},
        {"long, toward -x", 1100, 7, FromPosition(-100.0f, 4.0f, 0.3f)},
    };
    for (const auto& ramp : ramps)
        for (int base : {20, 41})
            ExpectSameAsPlain(RampAlongTheRays(ramp.width, ramp.height, ramp.direction, base, static_cast<unsigned>(base)),
                              OneLight(ramp.direction), ramp.name);
}

// Rays thousands of columns long, grazing ramps: they cross the position binades up to 4096
// and the height binades 64 and 128, where the drift of the float additions that the proof
// allows for changes, and the low ones end at the highest byte after most of the map.
TEST(LightmapGenerator, MatchesThePlainFormOnRampsAcrossEveryPositionBinade)
{
    const struct {
        const char* name;
        std::uint32_t width, height;
        VECTOR3 direction;
    } ramps[] = {
        {"low, toward -x", 4300, 6, FromPosition(-100.0f, 4.0f, 10.0f)},
        {"low, toward +x", 4300, 5, FromPosition(100.0f, 3.0f, -1.0f)},
        {"toward +z", 6, 4300, FromPosition(8.0f, 5.0f, -90.0f)},
        {"steeper, toward -z", 5, 4300, FromPosition(-1.0f, 9.0f, 60.0f)},
    };
    for (const auto& ramp : ramps)
        ExpectSameAsPlain(RampAlongTheRays(ramp.width, ramp.height, ramp.direction, 20, 7), OneLight(ramp.direction), ramp.name);
}

// Flat ground with one tall spike per row beside a boundary of the blocks the generator keeps
// maxima over (64 and 4096 columns), seen from either side: the rays from the far side cross
// long clear stretches before the spike, which must not be stepped over with the stretch.
TEST(LightmapGenerator, MatchesThePlainFormWhereRaysMeetSpikesAtBlockEdges)
{
    const int spikes[] = {1, 63, 64, 4095, 4096};
    constexpr int kLength = 4200;
    Heightmap map(kLength, static_cast<std::uint32_t>(std::size(spikes) + 2), 3);
    for (std::size_t i = 0; i < std::size(spikes); ++i) {
        map.Set(spikes[i], static_cast<int>(i) + 1, 255);
        map.Set(kLength - 1 - spikes[i], static_cast<int>(i) + 1, 255);
    }
    ExpectSameAsPlain(map, OneLight(FromPosition(-100.0f, 5.0f, 0.0f)), "spikes, toward -x");
    ExpectSameAsPlain(map, OneLight(FromPosition(100.0f, 5.0f, 0.0f)), "spikes, toward +x");
}

// A light straight along -x whose step rounds up by almost half an ulp in the top binade of
// an 8200-column map: from 4096 on the rays run about a column ahead of their exact
// multiples, and so lower. Each row is a ramp a little flatter than the rays, at its own
// offset, so that rays pass cell tops by every small margin, the drifted ones included.
TEST(LightmapGenerator, MatchesThePlainFormWhereTheRoundingDriftIsLargest)
{
    const float along = 2027.51f / 2048.0f;  // 2027.51 ulps of [4096, 8192) per step
    const VECTOR3 direction(along, -0.04f, 0.0f);
    const double rise = 0.04 / along;
    Heightmap map(8200, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8200; ++x)
            map.Set(x, y, std::clamp(static_cast<int>(std::floor(10.0 + y * 0.37 + (8199 - x) * rise * (1.0 - 0.0007 * y))), 0, 255));
    ExpectSameAsPlain(map, OneLight(direction), "drifting rays");
}

// Steep lights whose second position stays in or next to the pixel's own column, over terraces
// one and two bytes high: whether that position clears the cells of its column decides most
// rays, and a cell one byte too high for it must still block.
TEST(LightmapGenerator, MatchesThePlainFormWhereTheSecondPositionMeetsItsFirstColumn)
{
    Heightmap map(97, 89);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(0, 2);
    for (int y = 0; y < 89; ++y)
        for (int x = 0; x < 97; ++x) map.Set(x, y, 40 + step(random));
    // Image-space steps (major, rise, minor), each turned into every octant and both major axes.
    const float steps[][3] = {{0.4f, 0.75f, 0.3f}, {0.45f, 0.5f, 0.2f}, {0.7f, 0.6f, 0.5f}, {0.3f, 1.2f, 0.05f}};
    for (const auto& s : steps) {
        for (int octant = 0; octant < 8; ++octant) {
            const float major = (octant & 1) != 0 ? -s[0] : s[0];
            const float minor = (octant & 2) != 0 ? -s[2] : s[2];
            const bool alongZ = (octant & 4) != 0;
            const float ltX = alongZ ? minor : major;
            const float ltZ = alongZ ? major : minor;
            // The rays step by (-dx, -dy, dz).
            const VECTOR3 direction(-ltX, -s[1], ltZ);
            ExpectSameAsPlain(map, OneLight(direction), "terraces under a steep light");
        }
    }
}

TEST(LightmapGenerator, SeveralLightsAddUpInOrder)
{
    const Heightmap map = RandomHeightmap(48, 40, 31, true);
    LightmapLighting lighting;
    lighting.base = {0.1f, 0.05f, 0.2f, 0.5f};
    lighting.lights = {{FromPosition(-100.0f, 4.0f, 10.0f), {0.7f, 0.6f, 0.2f, 1.0f}},
                       {FromPosition(20.0f, 30.0f, -5.0f), {0.3f, 0.35f, 0.9f, 0.25f}},
                       {{1.0f, 1.0f, 1.0f}, {0.2f, 0.1f, 0.05f, 0.0f}},
                       {FromPosition(0.0f, 6.0f, 8.0f), {-0.4f, 0.5f, 0.3f, 0.1f}}};
    ExpectSameAsPlain(map, lighting, "four lights");
}

// The heightmap's own pixels handed over as storage are read before they are overwritten.
TEST(LightmapGenerator, WritesIntoTheStorageItIsGiven)
{
    const Heightmap map = RandomHeightmap(45, 38, 51, true);
    for (const NamedDirection& entry : {Directions()[1], Directions()[7]}) {
        const LightmapLighting lighting = OneLight(entry.direction);
        const std::vector<std::uint8_t> expected = plain::Lightmap(map.pixels.data(), map.width, map.height, lighting);
        LightmapRequest request;
        request.width = map.width;
        request.height = map.height;
        request.lighting = lighting;
        std::vector<std::uint8_t> storage = map.pixels;
        request.pixels = storage.data();
        const std::uint8_t* memory = storage.data();
        const std::vector<std::uint8_t> lightmap = GenerateLightmap(request, std::move(storage));
        EXPECT_EQ(lightmap.data(), memory) << entry.name;
        EXPECT_EQ(lightmap, expected) << entry.name;
        // Storage that is too small is not used.
        request.pixels = map.pixels.data();
        EXPECT_EQ(GenerateLightmap(request, std::vector<std::uint8_t>(10, 1)), expected) << entry.name;
    }
}

TEST(LightmapGenerator, ResultDoesNotDependOnTheThreadCount)
{
    const Heightmap map = RandomHeightmap(57, 61, 41, true);
    LightmapLighting lighting = OneLight(FromPosition(-100.0f, 4.0f, 10.0f));
    lighting.lights.push_back({FromPosition(3.0f, 9.0f, -40.0f), {0.5f, 0.5f, 0.5f, 1.0f}});  // z-major
    const std::vector<std::uint8_t> single = Generate(map, lighting, 1);
    for (const NamedTuning& tuning : kTunings)
        for (unsigned threads : {2u, 3u, 8u, 100u})
            EXPECT_EQ(Generate(map, lighting, threads, nullptr, tuning.tuning), single) << threads << " threads, " << tuning.name;
}

// Without a rising light there is one pass, the rows, reported as y / height.
TEST(LightmapGenerator, ReportsProgressAfterEveryRowInOrder)
{
    const Heightmap four(6, 4, 10);
    for (unsigned threads : {1u, 4u}) {
        std::vector<float> progress;
        Generate(four, OneLight(FromPosition(3.0f, -6.0f, 2.0f)), threads, &progress);
        EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    }
    const Heightmap many = RandomHeightmap(20, 300, 51, true);
    std::vector<float> progress;
    Generate(many, OneLight(FromPosition(1.0f, -2.0f, 3.0f)), 3, &progress);
    ASSERT_EQ(progress.size(), 300u);
    for (std::size_t y = 0; y < progress.size(); ++y) EXPECT_EQ(progress[y], static_cast<float>(y) / 300.0f);
}

// The proof of each rising light's rays is a pass of its own: every pass takes an equal share
// and reports as it goes, on the calling thread, so the reports rise in small even steps.
TEST(LightmapGenerator, EveryPassReportsItsShareInOrderOnTheCallingThread)
{
    const Heightmap map = RandomHeightmap(40, 300, 52, true);
    LightmapLighting lighting = OneLight(FromPosition(-100.0f, 4.0f, 10.0f));
    lighting.lights.push_back({FromPosition(3.0f, 9.0f, -40.0f), {0.5f, 0.5f, 0.5f, 1.0f}});
    lighting.lights.push_back({FromPosition(-20.0f, -5.0f, 8.0f), {0.5f, 0.5f, 0.5f, 1.0f}});  // marched
    for (unsigned threads : {1u, 3u}) {
        std::vector<float> progress;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        LightmapRequest request;
        request.pixels = map.pixels.data();
        request.width = map.width;
        request.height = map.height;
        request.lighting = lighting;
        request.threadCount = threads;
        request.progress = [&](float fraction) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            progress.push_back(fraction);
        };
        EXPECT_EQ(GenerateLightmap(request), plain::Lightmap(map.pixels.data(), map.width, map.height, lighting));
        EXPECT_FALSE(elsewhere);
        ASSERT_GT(progress.size(), 300u + 2u * 40u);
        EXPECT_EQ(progress.front(), 0.0f);
        for (std::size_t i = 1; i < progress.size(); ++i) {
            EXPECT_GT(progress[i], progress[i - 1]) << i;
            EXPECT_LT(progress[i] - progress[i - 1], 1.0f / 3.0f / 40.0f) << i;  // three passes of at least 40 steps
        }
        // The rows come last, in the top third.
        for (int y = 0; y < 300; ++y)
            EXPECT_EQ(progress[progress.size() - 300 + static_cast<std::size_t>(y)], (2.0f + static_cast<float>(y) / 300.0f) / 3.0f);
    }
}

TEST(LightmapGenerator, FlatMapIsLitAtSixTenthsInsideAndFullyAtTheBorder)
{
    const Heightmap map(16, 12, 40);
    const std::vector<std::uint8_t> lightmap = Generate(map, OneLight(FromPosition(0.0f, 6.0f, 8.0f), {0.2f, 0.2f, 0.2f, 1.0f}));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool border = x == 0 || y == 0 || x == 15 || y == 11;
            const std::uint8_t* pixel = map.Pixel(lightmap, x, y);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(pixel[c], border ? 255 : 204) << x << ", " << y;
        }
    }
}

TEST(LightmapGenerator, SingleTallPixelShadowsItsColumnOnly)
{
    Heightmap map(64, 64, 0);
    map.Set(20, 20, 255);
    const std::vector<std::uint8_t> lightmap = Generate(map, OneLight(FromPosition(0.0f, 6.0f, 8.0f), {0.2f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(map.Pixel(lightmap, 20, 20)[0], 204);
    for (int y = 21; y < 64; ++y) EXPECT_EQ(map.Pixel(lightmap, 20, y)[0], 51) << "row " << y;
    for (int y = 1; y < 63; ++y) {
        EXPECT_EQ(map.Pixel(lightmap, 5, y)[1], 204) << "row " << y;
        if (y > 21) {
            EXPECT_EQ(map.Pixel(lightmap, 21, y)[2], 204) << "row " << y;
        }
    }
    EXPECT_EQ(map.Pixel(lightmap, 20, 63)[0], 51);
    ExpectSameAsPlain(map, OneLight(FromPosition(0.0f, 6.0f, 8.0f), {0.2f, 0.2f, 0.2f, 1.0f}), "tall pixel");
}

TEST(LightmapGenerator, UpwardLightLeavesFlatGroundInAmbientLight)
{
    const Heightmap map(10, 10, 30);
    const std::vector<std::uint8_t> lightmap = Generate(map, OneLight(FromPosition(3.0f, -6.0f, 2.0f), {0.2f, 0.2f, 0.2f, 1.0f}));
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x) EXPECT_EQ(map.Pixel(lightmap, x, y)[0], 51);
    ExpectSameAsPlain(map, OneLight(FromPosition(3.0f, -6.0f, 2.0f), {0.2f, 0.2f, 0.2f, 1.0f}), "upward light");
}

TEST(LightmapGenerator, WithoutLightsTheMapTakesTheBaseColour)
{
    const Heightmap map = RandomHeightmap(9, 7, 61, false);
    LightmapLighting none;  // no environment: opaque black
    std::vector<std::uint8_t> lightmap = Generate(map, none);
    for (std::size_t i = 0; i < lightmap.size(); ++i) ASSERT_EQ(lightmap[i], i % 4 == 3 ? 255 : 0);
    LightmapLighting ambient;
    ambient.base = {0.5f, 0.25f, 1.0f, 1.0f};
    lightmap = Generate(map, ambient);
    EXPECT_EQ(lightmap[0], 127);
    EXPECT_EQ(lightmap[1], 63);
    EXPECT_EQ(lightmap[2], 255);
}

// A light with a tiny horizontal part used to march until its ray left the picture; it must
// end and still agree with the plain form (which has the same end rules).
TEST(LightmapGenerator, RaysWithATinyHorizontalPartEnd)
{
    const Heightmap map = RandomHeightmap(24, 16, 71, true);
    ExpectSameAsPlain(map, OneLight({1e-9f, -2e-2f, 0.0f}), "tiny horizontal, slowly rising");
    // Lost in rounding everywhere except near 0 (height 0, row 0), where the plain form would
    // creep for 2^24 steps.
    Heightmap raised = map;
    for (std::size_t i = 0; i < raised.pixels.size(); i += 4) raised.pixels[i] = std::max<std::uint8_t>(raised.pixels[i], 1);
    ExpectSameAsPlain(raised, OneLight({1e-12f, -1e-12f, -1e-12f}), "all components tiny");
    EXPECT_EQ(Generate(map, OneLight({1e-12f, -1e-12f, 1e-12f})).size(), map.pixels.size());
    ExpectSameAsPlain(map, OneLight({0.0f, 1e-5f, 1e-9f}), "slowly falling");
}

TEST(LightmapGenerator, UnusableDirectionsAndColoursAreSkippedOrClamped)
{
    const Heightmap map = RandomHeightmap(12, 10, 81, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const LightmapLighting good = OneLight(FromPosition(-3.0f, 4.0f, 1.0f));
    const std::vector<std::uint8_t> expected = Generate(map, good);
    for (const VECTOR3& bad : {VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(nan, -1.0f, 0.0f), VECTOR3(0.5f, -inf, 0.0f)}) {
        LightmapLighting lighting = good;
        lighting.lights.insert(lighting.lights.begin(), LightmapLight{bad, {1.0f, 1.0f, 1.0f, 1.0f}});
        EXPECT_EQ(Generate(map, lighting), expected);
    }
    LightmapLighting odd;
    odd.base = {nan, -0.5f, inf, 2.0f};
    const std::vector<std::uint8_t> lightmap = Generate(map, odd);
    EXPECT_EQ(lightmap[0], 0);
    EXPECT_EQ(lightmap[1], 0);
    EXPECT_EQ(lightmap[2], 255);
    EXPECT_EQ(lightmap[3], 255);
    LightmapLighting nanLight = OneLight(FromPosition(-3.0f, 4.0f, 1.0f), {0.1f, 0.1f, 0.1f, 1.0f}, {nan, 0.5f, 0.5f, 0.5f});
    ExpectSameAsPlain(map, nanLight, "NaN light colour");
    EXPECT_EQ(Generate(map, nanLight)[0], 0);
}

} // namespace
