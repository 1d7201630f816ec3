// Lights a generated 4096 x 4096 fractal heightmap with one low white light (the direction
// SetPosition(-100, 4, 10) gives, ambient 0.15) and blurs the result at level 3, with the
// generator and Texture::Blur (the fastest of three runs) and with the plain per-pixel march
// and blur (once). Checks that both pictures are identical and prints the times and their
// ratio.
//
// Usage: lightmap_bench [side]   (default 4096; the plain form takes tens of seconds)

#include "BenchSupport.h"
#include "assets/PlainBlur.h"
#include "terrain/PlainLightmap.h"

#include "assets/Texture.h"
#include "terrain/LightmapGenerator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Diamond-square midpoint displacement on a (side + 1)^2 grid, cut to side x side and scaled
// to 0 ... 255. Deterministic.
std::vector<std::uint8_t> FractalHeightmap(std::uint32_t side)
{
    std::uint32_t grid = 1;
    while (grid < side) grid *= 2;
    const std::size_t n = grid + 1;
    std::vector<float> h(n * n, 0.0f);
    std::uint32_t state = 12345;
    const auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    float amplitude = 1.0f;
    for (std::size_t step = grid; step > 1; step /= 2, amplitude *= 0.55f) {
        const std::size_t half = step / 2;
        for (std::size_t y = half; y < n; y += step)
            for (std::size_t x = half; x < n; x += step)
                h[y * n + x] = (h[(y - half) * n + x - half] + h[(y - half) * n + x + half] + h[(y + half) * n + x - half] +
                                h[(y + half) * n + x + half]) * 0.25f + random() * amplitude;
        for (std::size_t y = 0; y < n; y += half) {
            for (std::size_t x = (y / half) % 2 == 0 ? half : 0; x < n; x += step) {
                float sum = 0.0f;
                int count = 0;
                if (y >= half) { sum += h[(y - half) * n + x]; ++count; }
                if (y + half < n) { sum += h[(y + half) * n + x]; ++count; }
                if (x >= half) { sum += h[y * n + x - half]; ++count; }
                if (x + half < n) { sum += h[y * n + x + half]; ++count; }
                h[y * n + x] = sum / static_cast<float>(count) + random() * amplitude;
            }
        }
    }
    float low = h[0], high = h[0];
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) { low = std::min(low, h[y * n + x]); high = std::max(high, h[y * n + x]); }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4, 0);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint8_t value = static_cast<std::uint8_t>((h[y * n + x] - low) / (high - low) * 255.0f);
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    return pixels;
}

// The generator and the blur keep their fastest run; the plain forms run once.
constexpr int kRepetitions = 3;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint32_t side = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 4096;
    const int blur = 3;
    const std::vector<std::uint8_t> heightmap = FractalHeightmap(side);
    VECTOR3 direction(100.0f, -4.0f, -10.0f);  // normalize(-p) for SetPosition(-100, 4, 10)
    direction.Normalize();
    LightmapLighting lighting;
    lighting.base = {0.15f, 0.15f, 0.15f, 1.0f};
    lighting.lights.push_back({direction, {1.0f, 1.0f, 1.0f, 1.0f}});

    LightmapRequest request;
    request.pixels = heightmap.data();
    request.width = side;
    request.height = side;
    request.lighting = lighting;
    std::vector<std::uint8_t> lit;
    const double fastLight = bench::FastestNanoseconds(kRepetitions, [&] { lit = GenerateLightmap(request); }) * 1e-9;
    Texture fast;
    fast.width = side;
    fast.height = side;
    double fastBlur = 1e30;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        fast.pixels = lit;
        const auto begin = std::chrono::steady_clock::now();
        if (fast.Blur(blur) != ERROR_NONE) return 1;
        fastBlur = std::min(fastBlur, Seconds(begin));
    }
    std::printf("generator: light %.3f s + blur %.3f s = %.3f s (fastest of %d)\n", fastLight, fastBlur, fastLight + fastBlur,
                kRepetitions);
    std::fflush(stdout);

    auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> reference = plain::Lightmap(heightmap.data(), side, side, lighting);
    const double plainLight = Seconds(start);
    start = std::chrono::steady_clock::now();
    plain::Blur(reference, static_cast<int>(side), static_cast<int>(side), blur);
    const double plainBlur = Seconds(start);
    std::printf("plain:     light %.3f s + blur %.3f s = %.3f s\n", plainLight, plainBlur, plainLight + plainBlur);

    const bool same = reference == fast.pixels;
    std::printf("identical: %s\n", same ? "yes" : "NO");
    std::printf("ratio:     %.1f x faster (light %.1f x, blur %.1f x)\n", (plainLight + plainBlur) / (fastLight + fastBlur),
                plainLight / fastLight, plainBlur / fastBlur);
    return same ? 0 : 1;
}
