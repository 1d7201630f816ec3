// Lights a generated fractal heightmap and blurs the result at level 3, with the generator and
// Texture::Blur (the fastest of three runs) and with the plain per-pixel march and blur (once),
// checks that both pictures are identical and prints the times and their ratio. The plain form
// grows with pixels times ray length: above --plain-up-to (default 8192) it is skipped, and the
// output says so.
//
// With --job it times the whole job instead: the map is written as a BMP, `dunmoor --lightmap`
// (beside this program, or --dunmoor PATH) lights, blurs and writes it, and GDAL's shadowless
// `gdaldem hillshade` of the same file runs when it is installed; it prints both times and the
// ratio (the fastest of three runs each).
//
// --column-copy never|always overrides the generator's choice of proving a z-major light from a
// column-by-column copy of the cells (LightmapTuning).
//
// Usage: lightmap_bench [side] [light] [--plain-up-to SIDE] [--runs N] [--column-copy never|always]
//        lightmap_bench --job [side] [light] [--dunmoor PATH] [--runs N]
// side: default 4096. light: low (default; SetPosition(-100, 4, 10)), low-z (SetPosition(10, 4,
// -100): the same along the columns), high (SetPosition(2, 10, -3)), two (the noon
// environment's two lights), below (SetPosition(-20, -5, 8): rays descend).

#include "BenchSupport.h"
#include "assets/PlainBlur.h"
#include "terrain/PlainLightmap.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "terrain/LightmapGenerator.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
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

// The generator and the blur keep their fastest run (of --runs, default 3); the plain forms run once.
int g_runs = 3;
LightmapTuning g_tuning;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The direction a light gets from SetPosition p: normalize(-p).
VECTOR3 FromPosition(float x, float y, float z)
{
    VECTOR3 direction(-x, -y, -z);
    direction.Normalize();
    return direction;
}

struct LightChoice {
    const char* name;
    const char* environment;  // the lights as an environment script's body
    LightmapLighting lighting;
};

bool ChooseLight(const std::string& name, LightChoice& choice)
{
    const auto one = [](float x, float y, float z) {
        LightmapLighting lighting;
        lighting.base = {0.15f, 0.15f, 0.15f, 1.0f};
        lighting.lights.push_back({FromPosition(x, y, z), {1.0f, 1.0f, 1.0f, 1.0f}});
        return lighting;
    };
    if (name == "low") {
        choice = {"low", "AddInfiniteLightSource() { SetPosition(VECTOR(-100.0, 4.0, 10.0)); color = COLOR(1.0, 1.0, 1.0, 1.0); }",
                  one(-100.0f, 4.0f, 10.0f)};
    } else if (name == "low-z") {
        choice = {"low-z", "AddInfiniteLightSource() { SetPosition(VECTOR(10.0, 4.0, -100.0)); color = COLOR(1.0, 1.0, 1.0, 1.0); }",
                  one(10.0f, 4.0f, -100.0f)};
    } else if (name == "high") {
        choice = {"high", "AddInfiniteLightSource() { SetPosition(VECTOR(2.0, 10.0, -3.0)); color = COLOR(1.0, 1.0, 1.0, 1.0); }",
                  one(2.0f, 10.0f, -3.0f)};
    } else if (name == "below") {
        choice = {"below", "AddInfiniteLightSource() { SetPosition(VECTOR(-20.0, -5.0, 8.0)); color = COLOR(1.0, 1.0, 1.0, 1.0); }",
                  one(-20.0f, -5.0f, 8.0f)};
    } else if (name == "two") {
        LightmapLighting lighting;
        lighting.base = {0.35f, 0.35f, 0.38f, 1.0f};
        lighting.lights.push_back({FromPosition(2.0f, 10.0f, -3.0f), {0.85f, 0.85f, 0.8f, 1.0f}});
        lighting.lights.push_back({FromPosition(-3.0f, 4.0f, 5.0f), {0.15f, 0.18f, 0.25f, 1.0f}});
        choice = {"two", "AddInfiniteLightSource() { SetPosition(VECTOR(2.0, 10.0, -3.0)); color = COLOR(0.85, 0.85, 0.8, 1.0); }\n"
                         "AddInfiniteLightSource() { SetPosition(VECTOR(-3.0, 4.0, 5.0)); color = COLOR(0.15, 0.18, 0.25, 1.0); }",
                  lighting};
    } else {
        return false;
    }
    return true;
}

// Processor seconds (user and system) of this process, or of its finished children.
double ProcessorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct CommandTime {
    double wall = -1.0;       // the fastest run; negative when the command failed
    double processor = 1e30;  // the least processor time of a run, all threads together
};

// g_runs runs of a shell command. On a machine shared with other work the processor
// time is the steadier measure.
CommandTime TimeCommand(const std::string& command)
{
    CommandTime best{1e30, 1e30};
    for (int repetition = 0; repetition < g_runs; ++repetition) {
        const double before = ProcessorSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return {};
        best.wall = std::min(best.wall, Seconds(start));
        best.processor = std::min(best.processor, ProcessorSeconds(RUSAGE_CHILDREN) - before);
    }
    return best;
}

// The generator against the plain form, in one process.
int CompareWithPlain(std::uint32_t side, const LightChoice& light, std::uint32_t plainUpTo)
{
    const int blur = 3;
    const std::vector<std::uint8_t> heightmap = FractalHeightmap(side);
    LightmapRequest request;
    request.pixels = heightmap.data();
    request.width = side;
    request.height = side;
    request.lighting = light.lighting;
    request.tuning = g_tuning;
    std::vector<std::uint8_t> lit;
    double processor = 1e30;
    const double fastLight = bench::FastestNanoseconds(g_runs, [&] {
        const double before = ProcessorSeconds(RUSAGE_SELF);
        lit = GenerateLightmap(request);
        processor = std::min(processor, ProcessorSeconds(RUSAGE_SELF) - before);
    }) * 1e-9;
    Texture fast;
    fast.width = side;
    fast.height = side;
    double fastBlur = 1e30;
    for (int repetition = 0; repetition < g_runs; ++repetition) {
        fast.pixels = lit;
        const auto begin = std::chrono::steady_clock::now();
        if (fast.Blur(blur) != ERROR_NONE) return 1;
        fastBlur = std::min(fastBlur, Seconds(begin));
    }
    std::printf("map %u x %u, light %s\n", side, side, light.name);
    std::printf("generator: light %.3f s + blur %.3f s = %.3f s (fastest of %d; light's least processor time %.3f s)\n", fastLight,
                fastBlur, fastLight + fastBlur, g_runs, processor);
    std::fflush(stdout);
    if (side > plainUpTo) {
        std::printf("plain:     skipped above %u x %u (--plain-up-to); no comparison\n", plainUpTo, plainUpTo);
        return 0;
    }

    auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> reference = plain::Lightmap(heightmap.data(), side, side, light.lighting);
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

std::string ProgramDirectory()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return ".";
    std::string directory(path, static_cast<std::size_t>(length));
    return directory.substr(0, directory.find_last_of('/'));
}

// The whole job as a process against GDAL's hillshade of the same file.
int CompareWholeJobs(std::uint32_t side, const LightChoice& light, std::string dunmoor)
{
    if (dunmoor.empty()) dunmoor = ProgramDirectory() + "/dunmoor";
    char pattern[] = "/tmp/lightmap_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string directory = pattern;
    const std::string heightmapPath = directory + "/map.bmp";
    const std::string environmentPath = directory + "/environment.vek";
    {
        Texture map;
        map.width = side;
        map.height = side;
        map.pixels = FractalHeightmap(side);
        if (ImageFile::WriteBMP(map, heightmapPath.c_str()) != ERROR_NONE) return 1;
        std::ofstream environment(environmentPath);
        environment << "Engine()\n{\n    GetComponent(WORLD)\n    {\n        Environment()\n        {\n            Clear();\n"
                    << "            ambient_light = COLOR(0.15, 0.15, 0.15, 1.0);\n            " << light.environment
                    << "\n        }\n    }\n}\n";
    }
    std::printf("map %u x %u, light %s, whole job (read, light, blur 3, write) as a process\n", side, side, light.name);
    const CommandTime ours = TimeCommand("'" + dunmoor + "' --lightmap '" + heightmapPath + "' --environment '" + environmentPath +
                                         "' --blur 3 --output '" + directory + "/lightmap.bmp' > /dev/null 2>&1");
    if (ours.wall < 0.0) {
        std::printf("dunmoor failed: %s\n", dunmoor.c_str());
        return 1;
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("dunmoor --lightmap:  %.3f s, processor %.3f s (least of %d), peak memory %.0f MB\n", ours.wall, ours.processor,
                g_runs, static_cast<double>(children.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    int status = 0;
    if (std::system("command -v gdaldem > /dev/null 2>&1") != 0) {
        std::printf("gdaldem hillshade:   not installed (Debian package gdal-bin); no ratio\n");
    } else {
        const CommandTime hillshade = TimeCommand("gdaldem hillshade -q '" + heightmapPath + "' '" + directory + "/hillshade.tif'");
        if (hillshade.wall < 0.0) {
            std::printf("gdaldem hillshade failed\n");
            status = 1;
        } else {
            std::printf("gdaldem hillshade:   %.3f s, processor %.3f s (least of %d)\n", hillshade.wall, hillshade.processor,
                        g_runs);
            std::printf("ratio:               %.2f wall, %.2f processor (dunmoor / hillshade)\n", ours.wall / hillshade.wall,
                        ours.processor / hillshade.processor);
        }
    }
    std::system(("rm -rf '" + directory + "'").c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    bool job = false;
    std::uint32_t plainUpTo = 8192;
    std::string dunmoor;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--job") {
            job = true;
        } else if (argument == "--plain-up-to" && i + 1 < argc) {
            plainUpTo = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--runs" && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--column-copy" && i + 1 < argc) {
            const std::string choice = argv[++i];
            g_tuning.columnCopy = choice == "always" ? LightmapTuning::ColumnCopy::Always : LightmapTuning::ColumnCopy::Never;
        } else if (argument == "--dunmoor" && i + 1 < argc) {
            dunmoor = argv[++i];
        } else {
            positional.push_back(argument);
        }
    }
    const std::uint32_t side = positional.size() > 0 ? static_cast<std::uint32_t>(std::strtoul(positional[0].c_str(), nullptr, 10)) : 4096;
    LightChoice light;
    if (side < 3 || !ChooseLight(positional.size() > 1 ? positional[1] : "low", light)) {
        std::fprintf(stderr, "usage: lightmap_bench [--job] [side] [low|low-z|high|two|below] [--plain-up-to SIDE] [--dunmoor PATH] [--runs N] [--column-copy never|always]\n");
        return 2;
    }
    return job ? CompareWholeJobs(side, light, dunmoor) : CompareWithPlain(side, light, plainUpTo);
}
