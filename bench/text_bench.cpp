// Measures the text hot path: 1000 glyphs a frame laid out by TextRenderer::Text (20 lines of
// 50 characters, left-aligned in the window) and submitted and drawn in the renderer's frame
// through a backend that does nothing. The baseline is a plain loop writing the same quads:
// per character a width from a table, four vertices and six indices into preallocated
// arrays, then one draw call. Prints both times and the ratio measured in the same run.

#include "BenchSupport.h"

#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "host/VekEngine.h"
#include "platform/Window.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/TextRenderer.h"
#include "render/VertexArray.h"
#include "world/NullRenderBackend.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 20;
constexpr int kGlyphsPerLine = 50;
// 20 x 50 = 1000 glyphs a frame.
constexpr int kGlyphs = kLines * kGlyphsPerLine;

// Glyphs of 5 to 12 pixels by 16 in a 256 x 256 picture.
float GlyphWidthPixels(int index) { return 5.0f + static_cast<float>(index % 8); }

void WriteFontPair(const std::string& base)
{
    // A zero-filled table of the font file's size. put stores a float's bits low byte first, for
    // example 1.0f (0x3F800000) as 00 00 80 3F.
    std::string table(BitmapFont::kFileSize, '\0');
    auto put = [&table](std::size_t offset, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int index = 0; index < 4; ++index) table[offset + index] = static_cast<char>(bits >> (8 * index));
    };
    // 95 glyphs in 16 x 16 pixel cells, 16 a row, with coordinates normalised by 256. For example,
    // index 17 gets left = top = 16 / 256 = 0.0625 and right = 0.0625 + 6 / 256.
    for (int index = 0; index < 95; ++index) {
        const float left = static_cast<float>(index % 16) * 16.0f / 256.0f;
        const float top = static_cast<float>(index / 16) * 16.0f / 256.0f;
        // After the header, each glyph record is 16 bytes: four floats for left, top, right and
        // bottom.
        const std::size_t at = BitmapFont::kHeaderSize + static_cast<std::size_t>(index) * 16;
        put(at, left);
        put(at + 4, top);
        put(at + 8, left + GlyphWidthPixels(index) / 256.0f);
        put(at + 12, top + 16.0f / 256.0f);
    }
    std::ofstream(base + ".fnt", std::ios::binary) << table;
    // A blank 256 x 256 picture is written under the same base name as the table.
    ImageFile::WriteBMP(Texture(256, 256), (base + ".bmp").c_str());
}

std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (int line = 0; line < kLines; ++line) {
        std::string text;
        // Characters cycle through codes 33..126 with no spaces, shifted by 7 per line.
        for (int column = 0; column < kGlyphsPerLine; ++column) text += static_cast<char>(33 + (line * 7 + column) % 94);
        lines.push_back(text);
    }
    return lines;
}

void TextFrame(benchmark::State& state)
{
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    TextRenderer* text = TextRenderer::Get();
    const std::vector<std::string> lines = Lines();
    TextSpec spec;
    // Each iteration advances the text renderer, queues 20 lines stepped down by spec.size, then
    // runs the renderer's frame, which submits and draws them.
    for (auto _ : state) {
        text->Update(0.0f);
        for (int line = 0; line < kLines; ++line) {
            spec.y = static_cast<float>(line) * spec.size;
            TextRenderer::Text(lines[static_cast<std::size_t>(line)].c_str(), &spec);
        }
        benchmark::DoNotOptimize(renderer->RenderFrame(0.016f));
    }
    // Items are counted as glyphs so both benchmarks report a per-glyph rate.
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void PlainBaseline(benchmark::State& state)
{
    // The same backend type that main registers as "NULL".
    bench::NullBackend<bench::Touch::LAST_INDEX> backend;
    const std::vector<std::string> lines = Lines();
    std::unique_ptr<VertexArray> vertices;
    CreateVertexArray(vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION);
    vertices->Allocate(4 * kGlyphs);
    std::vector<std::uint16_t> indices(6 * kGlyphs);
    PrimitiveInfo info;
    info.vertexArray = vertices.get();
    info.indices = indices.data();
    // A 24-pixel line height.
    const float lineHeight = 480.0f * 0.05f;
    float aspects[96];
    // Widths come from the same formula used for the font file, indexed by code - 32. For example,
    // 'A' (65) is index 33, 33 % 8 = 1, so it is 6 / 16 of 24 = 9 pixels wide.
    for (int index = 0; index < 96; ++index) aspects[index] = GlyphWidthPixels(index) / 16.0f;
    for (auto _ : state) {
        std::uint32_t used = 0;
        for (int line = 0; line < kLines; ++line) {
            float x = 0.0f;
            const float y = static_cast<float>(line) * lineHeight;
            for (unsigned char c : lines[static_cast<std::size_t>(line)]) {
                const float width = lineHeight * aspects[c - 32];
                const float u = static_cast<float>((c - 32) % 16) / 16.0f;
                // Corners are shifted by half a pixel; v runs 0 at the bottom edge (y +
                // lineHeight) and 1 at the top.
                const float corners[4][4] = {{x - 0.5f, y + lineHeight - 0.5f, u, 0.0f},
                                             {x - 0.5f, y - 0.5f, u, 1.0f},
                                             {x + width - 0.5f, y + lineHeight - 0.5f, u + 0.05f, 0.0f},
                                             {x + width - 0.5f, y - 0.5f, u + 0.05f, 1.0f}};
                for (std::uint32_t corner = 0; corner < 4; ++corner) {
                    float* p = vertices->GetTransformedPosition(used * 4 + corner);
                    p[0] = corners[corner][0];
                    p[1] = corners[corner][1];
                    p[2] = 0.9f;
                    p[3] = 1.0f;
                    *vertices->GetColor(used * 4 + corner) = 0xFF404040u;
                    float* t = vertices->GetTexCoord(used * 4 + corner, 0);
                    t[0] = corners[corner][2];
                    t[1] = corners[corner][3];
                }
                const std::uint16_t pattern[6] = {0, 1, 2, 3, 2, 1};
                // Pattern 0,1,2 / 3,2,1 makes two triangles sharing the 1-2 edge; for example,
                // glyph 2 gets 8,9,10,11,10,9. 4000 vertices stay within 16-bit indices.
                for (int k = 0; k < 6; ++k) indices[used * 6 + static_cast<std::uint32_t>(k)] = static_cast<std::uint16_t>(used * 4 + pattern[k]);
                ++used;
                x += width;
            }
        }
        info.indexCount = used * 6;
        info.primitiveCount = used * 2;
        // The whole frame goes out in one draw call.
        backend.drawDynamicPrimitives(&info, 0);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

BENCHMARK(TextFrame);
BENCHMARK(PlainBaseline);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // An unrecognised argument ends the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The process id in the name keeps concurrent runs from sharing a directory.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("vek_text_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string font = (directory / "bench").string();
    WriteFontPair(font);

    // Registered before the engine starts, so the renderer can be created with the "NULL" backend.
    Renderer::RegisterBackend(
        "NULL", []() -> RenderBackend* { return new bench::NullBackend<bench::Touch::LAST_INDEX>; });
    VekEngine* engine = bench::StartEngineWithWindow();
    if (bench::CreateNullRenderer(engine) == nullptr || engine->CreateComponent(TEXTRENDERER, nullptr) == nullptr ||
        TextRenderer::Get()->LoadFont(font.c_str()) < 0) {
        std::fprintf(stderr, "could not set up the text renderer\n");
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    VekEngine::DeleteInstance();
    // The directory is removed after the engine is deleted. PrintRatio then reads the times the
    // reporter kept from RunSpecifiedBenchmarks.
    std::filesystem::remove_all(directory);
    reporter.PrintRatio("text/baseline", "TextFrame", "PlainBaseline", "frame of " + std::to_string(kGlyphs) + " glyphs");
    return 0;
}
