/*
 * Drives the text renderer through the fixture's renderer and a hand-written bitmap font, then
 * reads back the vertices it wrote to check glyph quads, layout, alignment, limits and submission.
 * SetUp writes a fresh font pair into a temporary directory of its own and loads it as the first
 * font. Corners reads the position, texture coordinate and colour of every used vertex, and
 * QuadLefts takes the first corner of each group of four. Text is a static call that adds to the
 * current frame's vertices, so tests call text->Update(0.0f) between layouts to empty them.
 */
#include "RendererFixture.h"
#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "render/TextRenderer.h"
#include "render/VertexArray.h"
#include "world/RendererSceneDebugDrawer.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace {

constexpr float kWindowWidth = 640.0f;
constexpr float kLineHeight = 480.0f * 0.05f;  // the default size in the fake window
constexpr float kNarrow = kLineHeight * 0.5f;  // glyphs are 8 x 16 pixels of the picture
constexpr float kWide = kLineHeight;           // but 'W' is 16 x 16

// One vertex as read back: its transformed screen position, its first texture coordinate set and
// its packed colour.
struct Corner {
    float x, y, u, v;
    std::uint32_t colour;
};

// A font pair written by hand: every record 8 x 16 pixels of a 256 x 256 picture, 'W' 16 x 16,
// with the broken and outside records the reader must catch.
void WriteFontPair(const std::filesystem::path& base)
{
    std::string table(BitmapFont::kFileSize, '\0');
    // Writes the header words and records little-endian, byte by byte, whatever the host's byte
    // order.
    auto put = [&table](std::size_t offset, std::uint32_t value) {
        for (int index = 0; index < 4; ++index) table[offset + index] = static_cast<char>(value >> (8 * index));
    };
    put(0, 256);
    put(4, 256);
    put(8, 12);
    // A record's index is its character code minus 32. Each record gets a 16 x 16 cell, sixteen to
    // a row, so 'A' (index 33) sits at column 1, row 2, and all but 'W' use only the left 8
    // pixels.
    for (int index = 0; index < 95; ++index) {
        const float left = static_cast<float>(index % 16) * 16.0f / 256.0f;
        const float top = static_cast<float>(index / 16) * 16.0f / 256.0f;
        const float width = index == 'W' - 32 ? 16.0f / 256.0f : 8.0f / 256.0f;
        float record[4] = {left, top, left + width, top + 16.0f / 256.0f};
        // Three records are spoiled on purpose for the broken-record test: '!', '"' and '%'.
        if (index == '!' - 32) record[3] = record[1];                              // zero height
        if (index == '"' - 32) record[0] = std::numeric_limits<float>::quiet_NaN();  // not finite
        if (index == '%' - 32) {  // reaching below the picture
            record[1] = 248.0f / 256.0f;
            record[3] = 264.0f / 256.0f;
        }
        // Each record takes 16 bytes after the header: four floats stored as their bit patterns.
        for (int field = 0; field < 4; ++field)
            put(BitmapFont::kHeaderSize + static_cast<std::size_t>(index) * 16 + static_cast<std::size_t>(field) * 4,
                std::bit_cast<std::uint32_t>(record[field]));
    }
    // The .fnt and .bmp share a base name, which is the path later given to LoadFont. The picture
    // is a blank 4 x 4 texture, since only the record coordinates are checked.
    std::ofstream(base.string() + ".fnt", std::ios::binary) << table;
    ASSERT_EQ(ImageFile::WriteBMP(Texture(4, 4), (base.string() + ".bmp").c_str()), ERROR_NONE);
}

class TextRendererTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The process id plus a counter gives each test its own directory, so successive tests and
        // parallel processes do not share font files.
        static int runs = 0;
        directory = std::filesystem::temp_directory_path() /
                    ("vek_text_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::create_directories(directory);
        WriteFontPair(directory / "plain");
        renderer = CreateRenderer();
        ASSERT_NE(renderer, nullptr);
        // The engine hands the component out as a base pointer, which is cast here to the text
        // renderer.
        text = static_cast<TextRenderer*>(engine->CreateComponent(TEXTRENDERER, nullptr));
        ASSERT_NE(text, nullptr);
        // This first load gets the id kept in font; the font-id test expects the next new file to
        // get font + 1.
        font = text->LoadFont(Font("plain").c_str());
        ASSERT_GE(font, 0);
    }
    void TearDown() override
    {
        RendererTest::TearDown();
        std::filesystem::remove_all(directory);
    }

    std::string Font(const char* name) const { return (directory / name).string(); }
    std::vector<Corner> Corners() const
    {
        std::vector<Corner> corners;
        // Vertices() is const, while the position and colour accessors used below go through a
        // non-const array, hence the cast.
        auto& vertices = const_cast<VertexArray&>(text->Vertices());
        // Only the first UsedVertices() vertices are read, the ones written this frame.
        for (std::uint32_t index = 0; index < text->UsedVertices(); ++index) {
            const float* p = vertices.GetTransformedPosition(index);
            const float* t = vertices.GetTexCoord(index, 0);
            corners.push_back({p[0], p[1], t[0], t[1], *vertices.GetColor(index)});
        }
        return corners;
    }
    // The left edge of each quad, in order.
    std::vector<float> QuadLefts() const
    {
        std::vector<float> lefts;
        const std::vector<Corner> corners = Corners();
        for (std::size_t index = 0; index < corners.size(); index += 4) lefts.push_back(corners[index].x);
        return lefts;
    }

    std::filesystem::path directory;
    Renderer* renderer = nullptr;
    TextRenderer* text = nullptr;
    int font = -1;
};

TEST_F(TextRendererTest, EachGlyphIsOneQuadWithItsRectangle)
{
    TextSpec spec;
    spec.colour = VECTOR4(1.0f, 0.5f, 0.0f, 1.0f);
    // Three glyphs and a space. The space makes no quad, which leaves 12 corners, but it still
    // advances the pen by one narrow width.
    TextRenderer::Text("AB W", &spec);
    const std::vector<Corner> corners = Corners();
    ASSERT_EQ(corners.size(), 12u);
    const std::uint32_t colour = renderer->ColorToVertexColor(1.0f, 0.5f, 0.0f, 1.0f);
    const float ua = 1.0f * 16.0f / 256.0f;  // 'A' is record 33: column 1, row 2
    const float va = 2.0f * 16.0f / 256.0f;
    // A quad's corners run bottom-left, top-left, bottom-right, top-right, with y growing
    // downwards. The v value is one minus the record's coordinate, so the top corners take 1 - va.
    const Corner a[4] = {{-0.5f, kLineHeight - 0.5f, ua, 1.0f - (va + 16.0f / 256.0f), colour},
                         {-0.5f, -0.5f, ua, 1.0f - va, colour},
                         {kNarrow - 0.5f, kLineHeight - 0.5f, ua + 8.0f / 256.0f, 1.0f - (va + 16.0f / 256.0f), colour},
                         {kNarrow - 0.5f, -0.5f, ua + 8.0f / 256.0f, 1.0f - va, colour}};
    for (int index = 0; index < 4; ++index) {
        EXPECT_FLOAT_EQ(corners[index].x, a[index].x) << index;
        EXPECT_FLOAT_EQ(corners[index].y, a[index].y) << index;
        EXPECT_FLOAT_EQ(corners[index].u, a[index].u) << index;
        EXPECT_FLOAT_EQ(corners[index].v, a[index].v) << index;
        EXPECT_EQ(corners[index].colour, a[index].colour) << index;
    }
    // 'A' starts at 0 and 'B' at one narrow width. 'W' starts at three because the space took the
    // third slot, and its right edge adds the wide width.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{-0.5f, kNarrow - 0.5f, 3 * kNarrow - 0.5f}));
    EXPECT_FLOAT_EQ(corners[11].x, 3 * kNarrow + kWide - 0.5f);
    const PrimitiveInfo& primitive = *text->FontPrimitive(font);
    // Each quad is two triangles, so three quads give 18 indices and six primitives. The first
    // quad uses 0,1,2 and 3,2,1, and the last index is 9, the third quad's second vertex (8 + 1).
    ASSERT_EQ(primitive.indexCount, 18u);
    EXPECT_EQ(primitive.primitiveCount, 6u);
    EXPECT_EQ(std::vector<std::uint16_t>(primitive.indices, primitive.indices + 6),
              (std::vector<std::uint16_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(primitive.indices[17], 9);
}

TEST_F(TextRendererTest, AlignmentsPlaceEachLineByItsOwnWidth)
{
    struct Case {
        const char* text;
        int horizontal;
        int vertical;
        float x;
        std::vector<float> lefts;
        float top;  // of the first quad
    };
    // Right-aligned text ends 2 pixels inside the window's right edge. A line's width is its glyph
    // widths plus 2 pixels. spec.x of 1 puts the anchor at the right edge and 0.5 at the centre.
    const float right = kWindowWidth - 2.0f - 0.5f;
    // Alignments 7 and 9 are outside the named values; they behave as left and top. A vertical
    // centre lifts the first line by half a line height and bottom by a whole one. In "  A" the
    // leading spaces count toward the width, so 'A' starts two narrow widths into the centred
    // line.
    const Case cases[] = {
        {"A\nWB", TEXT_RIGHT, TEXT_TOP, 1.0f, {right - kNarrow, right - kWide - kNarrow, right - kNarrow}, -0.5f},
        {"AB", TEXT_CENTER, TEXT_CENTER, 0.5f, {320.0f - (2.0f + 2 * kNarrow) / 2 - 0.5f, 320.0f - 1.0f - 0.5f},
         -kLineHeight * 0.5f - 0.5f},
        {"A", 7, TEXT_BOTTOM, 0.0f, {-0.5f}, -kLineHeight - 0.5f},
        {"  A", TEXT_CENTER, 9, 0.5f, {320.0f - (2.0f + 3 * kNarrow) / 2 + 2 * kNarrow - 0.5f}, -0.5f},
    };
    for (const Case& c : cases) {
        // Empties the previous case's vertices, so Corners() holds only this case.
        text->Update(0.0f);
        TextSpec spec;
        spec.horizontalAlignment = c.horizontal;
        spec.verticalAlignment = c.vertical;
        spec.x = c.x;
        TextRenderer::Text(c.text, &spec);
        const std::vector<float> lefts = QuadLefts();
        ASSERT_EQ(lefts.size(), c.lefts.size()) << c.text;
        for (std::size_t index = 0; index < lefts.size(); ++index) EXPECT_FLOAT_EQ(lefts[index], c.lefts[index]) << c.text;
        // Corner 1 is a quad's top-left, so this is the top of the first glyph.
        EXPECT_FLOAT_EQ(Corners()[1].y, c.top) << c.text;
    }
    // The second line of "A\nWB" lies one line lower.
    text->Update(0.0f);
    TextSpec spec;
    TextRenderer::Text("A\nB", &spec);
    // Corner 5 is the top-left of the second quad, 'B'.
    EXPECT_FLOAT_EQ(Corners()[5].y, kLineHeight - 0.5f);
    // A text of spaces draws nothing.
    text->Update(0.0f);
    TextRenderer::Text("    ", &spec);
    EXPECT_EQ(text->UsedVertices(), 0u);
}

TEST_F(TextRendererTest, ControlCharactersAndHighBytesNeitherDrawNorAdvance)
{
    // Only 'A' and 'B' make quads, and 'B' sits one narrow width in, right after 'A'.
    TextRenderer::Text("\tA\r\x80\xe9\xff" "B", nullptr);
    EXPECT_EQ(QuadLefts(), (std::vector<float>{-0.5f, kNarrow - 0.5f}));
}

TEST_F(TextRendererTest, BrokenRecordsAreNoGlyphsAndOutsideOnesOnlyAdvance)
{
    // '!' has zero height and '"' a NaN corner: neither makes a quad or advances. '%' reaches past
    // the picture, so it makes no quad but does advance, which puts 'B' two narrow widths in.
    TextRenderer::Text("!\"A%B", nullptr);
    EXPECT_EQ(QuadLefts(), (std::vector<float>{-0.5f, 2 * kNarrow - 0.5f}));
    for (const Corner& corner : Corners()) EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
    // Right alignment measures the same: the broken records add nothing to the line.
    text->Update(0.0f);
    TextSpec spec;
    spec.horizontalAlignment = TEXT_RIGHT;
    spec.x = 1.0f;
    TextRenderer::Text("!\"A", &spec);
    // Corner 3 is the top-right of 'A'. It lands at the usual right margin only if '!' and '"' add
    // no width.
    EXPECT_FLOAT_EQ(Corners()[3].x, kWindowWidth - 2.5f);
}

TEST_F(TextRendererTest, NonFiniteLayoutNeverReachesTheVertices)
{
    const float huge = std::numeric_limits<float>::max();
    // Areas with a huge or NaN extent, or a huge origin. The only check is that every coordinate
    // written stays finite.
    const TextArea areas[] = {{0, 0, 640, huge}, {huge, huge, huge, 480}, {0, 0, 640, std::numeric_limits<float>::quiet_NaN()}};
    for (const TextArea& area : areas) {
        TextSpec spec;
        spec.size = 4.0f;
        spec.area = &area;
        spec.x = 1.0f;
        TextRenderer::Text("AB\nC", &spec);
    }
    for (const Corner& corner : Corners()) EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
}

TEST_F(TextRendererTest, TextWithoutAreaFollowsTheWindowSize)
{
    TextSpec spec;
    spec.horizontalAlignment = TEXT_RIGHT;
    spec.x = 1.0f;
    TextRenderer::Text("A", &spec);
    EXPECT_FLOAT_EQ(Corners()[3].x, kWindowWidth - 2.5f);
    // The layout reads the window size at the time of the call and leaves spec.area null rather
    // than filling it in.
    EXPECT_EQ(spec.area, nullptr);
    text->Update(0.0f);
    // After a resize to 800 x 600 the right margin and the line height follow. The line height
    // becomes 600 x 0.05 = 30, so the first corner (bottom-left) sits at 29.5.
    window->WindowResized(800, 600);
    TextRenderer::Text("A", &spec);
    EXPECT_FLOAT_EQ(Corners()[3].x, 800.0f - 2.5f);
    EXPECT_FLOAT_EQ(Corners()[0].y, 600.0f * 0.05f - 0.5f);
}

TEST_F(TextRendererTest, FramesHoldAThousandGlyphsOfAFontAndThreeThousandInAll)
{
    // Four fonts of 1001 glyphs each. A font keeps at most 1000 glyphs (6000 indices), and three
    // full fonts use all of kMaxVertices, so the fourth font draws nothing.
    for (const char* name : {"second", "third", "fourth"}) WriteFontPair(directory / name);
    const int ids[4] = {font, text->LoadFont(Font("second").c_str()), text->LoadFont(Font("third").c_str()),
                        text->LoadFont(Font("fourth").c_str())};
    const std::string many(1001, 'A');
    TextSpec spec;
    for (int id : ids) {
        spec.font = id;
        TextRenderer::Text(many.c_str(), &spec);
    }
    EXPECT_EQ(text->UsedVertices(), TextRenderer::kMaxVertices);
    for (int index = 0; index < 3; ++index) EXPECT_EQ(text->FontPrimitive(ids[index])->indexCount, 6000u);
    EXPECT_EQ(text->FontPrimitive(ids[3])->indexCount, 0u);
    // A new frame sets the vertex count and the per-font index counts back to zero.
    text->Update(0.0f);
    EXPECT_EQ(text->UsedVertices(), 0u);
    EXPECT_EQ(text->FontPrimitive(ids[0])->indexCount, 0u);
}

TEST_F(TextRendererTest, FontIdsAreUniqueAndReloadsLoadNothing)
{
    // Loading a path already loaded returns its id; a missing file returns -1.
    EXPECT_EQ(text->LoadFont(Font("plain").c_str()), font);
    EXPECT_EQ(text->LoadFont(Font("missing").c_str()), -1);
    WriteFontPair(directory / "other");
    EXPECT_EQ(text->LoadFont(Font("other").c_str()), font + 1);
    EXPECT_EQ(text->FontCount(), 2);
    // An unknown id falls back to the first font.
    EXPECT_EQ(text->FontPrimitive(12345), text->FontPrimitive(font));
    // The command reaches the same operation and reports nothing.
    WriteFontPair(directory / "scripted");
    // The script form: a command tree whose child calls LoadFont with the path, run on the
    // component itself.
    const std::string script = "T() { LoadFont(\"" + Font("scripted") + "\") }";
    Run(*text, script.c_str());
    EXPECT_EQ(text->FontCount(), 3);
}

TEST_F(TextRendererTest, DrawSubmitsEachFontOnceToTheInterfaceBucket)
{
    WriteFontPair(directory / "other");
    const int other = text->LoadFont(Font("other").c_str());
    TextSpec spec;
    spec.font = other;
    TextRenderer::Text("ABC", &spec);
    TextRenderer::Text("AB", nullptr);
    // This first TakeCalls drops whatever the recorder already held, so only this Update's calls
    // are compared.
    Recorder(renderer).TakeCalls();
    renderer->Update(0.1f);
    // Fonts are drawn in id order, not call order. The first font's "AB" (4 triangles) comes
    // before the second font's "ABC" (6), each starting at index 0 in pass 0.
    EXPECT_EQ(Only(Recorder(renderer).TakeCalls(), {"drawDynamic"}),
              (std::vector<std::string>{"drawDynamicPrimitives(4 from 0, pass 0)", "drawDynamicPrimitives(6 from 0, pass 0)"}));
    // After the engine updates, nothing is left for the renderer to submit.
    engine->Update(0.1f);
    Recorder(renderer).TakeCalls();
    renderer->Update(0.1f);
    EXPECT_TRUE(Only(Recorder(renderer).TakeCalls(), {"drawDynamic"}).empty());
}

TEST_F(TextRendererTest, OverlayDrawsTheFrameRateTwiceShadowFirst)
{
    Run(*renderer, "R() { fps = TRUE; render_stats = TRUE; }");
    // Two half-second updates with a text reset between them leave exactly one overlay's vertices
    // to inspect.
    renderer->Update(0.5f);
    text->Update(0.0f);
    renderer->Update(0.5f);
    const std::vector<std::string>& lines = renderer->OverlayLines();
    ASSERT_EQ(lines.size(), 12u);
    const std::vector<Corner> corners = Corners();
    std::size_t glyphs = 0;
    for (const std::string& line : lines) {
        for (char c : line) glyphs += c != ' ' ? 1 : 0;
    }
    // The shadow copy of the first line adds fpsGlyphs more quads, counted as that line's length
    // less one.
    const std::size_t fpsGlyphs = lines[0].size() - 1;
    ASSERT_EQ(corners.size(), 4 * (glyphs + fpsGlyphs));
    const std::uint32_t black = renderer->ColorToVertexColor(0, 0, 0, 1);
    const std::uint32_t grey = renderer->ColorToVertexColor(0.5f, 0.5f, 0.5f, 1);
    // Every overlay glyph is narrow, and the line width adds 2 pixels. The shadow is anchored at
    // 0.9985 of the window width and 0.0015 of its height.
    const float fpsWidth = 2.0f + static_cast<float>(lines[0].size()) * kNarrow;
    // The shadow, right-aligned a little left of and below the grey line.
    EXPECT_EQ(corners[0].colour, black);
    EXPECT_FLOAT_EQ(corners[0].x, kWindowWidth * 0.9985f - fpsWidth - 0.5f);
    EXPECT_FLOAT_EQ(corners[1].y, 480.0f * 0.0015f - 0.5f);
    const std::size_t grey0 = 4 * fpsGlyphs;
    EXPECT_EQ(corners[grey0].colour, grey);
    EXPECT_FLOAT_EQ(corners[grey0].x, kWindowWidth - fpsWidth - 0.5f);
    EXPECT_FLOAT_EQ(corners[grey0 + 1].y, -0.5f);
    // The lines below keep the grey and move down one line each.
    EXPECT_EQ(corners.back().colour, grey);
    // The twelfth line's top sits 11 line heights down.
    EXPECT_FLOAT_EQ(corners.back().y, 11 * kLineHeight - 0.5f);
}

} // namespace

namespace {

TEST_F(TextRendererTest, CameraInfoAndSceneLabelsDrawThroughTheTextRenderer)
{
    EngineComponent* camera = engine->CreateComponent(CAMERA, nullptr);
    ASSERT_NE(camera, nullptr);
    Run(*camera, "C() { info = TRUE; }");
    camera->Draw(renderer);
    // "P: 0.00 0.00 0.00": fourteen glyphs, top left in the default grey.
    EXPECT_EQ(text->UsedVertices(), 4u * 14u);
    EXPECT_EQ(Corners()[0].colour, renderer->ColorToVertexColor(0.25f, 0.25f, 0.25f, 1.0f));

    text->Update(0.0f);
    RendererSceneDebugDrawer drawer(renderer);
    VECTOR4 screen;
    // The label is anchored at the node's screen position: its first glyph's left edge and top sit
    // there, less the half pixel.
    renderer->GetScreenCoordinates(VECTOR3(0.0f, 0.0f, 0.0f), screen);
    drawer.DrawLabel(VECTOR3(0.0f, 0.0f, 0.0f), "SC: 3");
    // "SC: 3" makes four quads because the space makes none.
    ASSERT_EQ(QuadLefts().size(), 4u);
    EXPECT_NEAR(QuadLefts()[0], screen.x - 0.5f, 1e-3f);
    EXPECT_NEAR(Corners()[1].y, screen.y - 0.5f, 1e-3f);
    // A node left of the screen gets no label.
    text->Update(0.0f);
    drawer.DrawLabel(VECTOR3(-5.0f, 0.0f, 0.0f), "SC: 3");
    EXPECT_EQ(text->UsedVertices(), 0u);
}

} // namespace
