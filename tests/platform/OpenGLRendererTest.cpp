/*
 * Renders small frames with the OpenGL renderer on an X display and compares the pixels read back.
 * The tests cover the clear colour, texture stages, vertex formats, lines, screen-space
 * projection, lighting, fog, stencil, texture names across device resets, and failures when the
 * window goes away or cannot go fullscreen. Each test opens a renderer through the fixture,
 * installs a DrawingComponent::onDraw callback that submits primitives, and calls Frame to draw
 * and read back one frame. ExpectColumns then checks vertical bands of that frame. The fixture's
 * Quad takes its left and right edges in clip coordinates: -1 to 0.5 covers columns 0 to 47 of 64.
 */
#include "EngineOnXFixture.h"

#include "core/Matrix44.h"

#include <gtest/gtest.h>

namespace {

// Pixels read back compare as 0xRRGGBB. ExpectColumns masks off the top byte, so opaque constants
// such as kGround match too.
constexpr std::uint32_t kClear = 0x336699;         // COLOR(0.2, 0.4, 0.6)
constexpr std::uint32_t kGround = 0xFF3080C0;      // solid ground texture
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The same colour as kClear, in the form SetClearColor takes.
const VECTOR4 kClearColor{0.2f, 0.4f, 0.6f, 1.0f};

class OpenGLRendererTest : public EngineOnXTest {
protected:
    // Every pixel of columns first..last (inclusive) equals color.
    static void ExpectColumns(const std::vector<std::uint32_t>& pixels, unsigned first, unsigned last,
                              std::uint32_t color)
    {
        // ASSERT ends only this helper at the first mismatch and names its position, instead of
        // reporting every pixel. A wrong-sized frame is caught first.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = first; x <= last; ++x)
                ASSERT_EQ(At(pixels, x, y), color & 0xFFFFFF) << "at " << x << "," << y;
    }

    // A material with ground on stage 0 and lightmap (when given) on stage 1.
    static Material* GroundMaterial(Texture* ground, Texture* lightmap)
    {
        // Stage 1 is always assigned, so passing a null lightmap leaves that stage without a
        // texture.
        Material* material = Material::CreateMaterial();
        material->layers[0].texture = ground;
        material->layers[1].texture = lightmap;
        return material;
    }

    void DrawEachFrame(PrimitiveInfo* info, Material* material)
    {
        // Replaces any earlier callback. It captures by value, so info and material must outlive
        // every frame drawn while it is installed.
        DrawingComponent::onDraw = [info, material](Renderer* renderer) {
            renderer->Submit(RENDERBUCKET_IMMEDIATE, info, material, 0.0f);
        };
    }
};

TEST_F(OpenGLRendererTest, TheClearColourFillsTheWindowExactly)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    EXPECT_TRUE(LogHas("Added component X11 window.\n"));
    EXPECT_TRUE(LogHas("Added component OpenGL renderer.\n"));
    renderer->SetClearColor(kClearColor);
    // Every pixel of every row must equal the clear colour.
    ExpectColumns(Frame(), 0, kWidth - 1, kClear);
}

TEST_F(OpenGLRendererTest, RemovingTheWindowShutsTheRendererDown)
{
    ASSERT_NE(OpenRenderer(), nullptr) << LogText();
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(VekEngine::GetComponent(RENDERER), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(WINDOW), nullptr);
    const std::string& log = LogText();
    // Each line is searched from where the previous one was found, so they must appear in exactly
    // this order.
    const char* const kInOrder[] = {"Removing component X11 window...\n", "(renderer must be shut down)\n",
                                    "Removing component OpenGL renderer...\n", "Shutting down OpenGL renderer...\n",
                                    "OpenGL renderer shutdown.\n"};
    std::size_t at = 0;
    for (const char* line : kInOrder) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << log;
    }
}

// A host may destroy its window before it removes the engine's window component. Drawing
// into the destroyed window is not safe with software rasterisers, so no frame is drawn:
// the failure is reported once and nothing reaches GLX.
TEST_F(OpenGLRendererTest, AHostWindowDestroyedUnderTheRendererIsNoLongerDrawn)
{
    ASSERT_NE(OpenRenderer(), nullptr) << LogText();
    Frame();
    display().Destroy(hostWindow);
    // Zeroed because the window no longer exists.
    hostWindow = 0;
    for (int frame = 0; frame < 3; ++frame) engine->Update(0.02f);
    const std::string& log = LogText();
    const std::string failure = "OpenGL renderer could not present: the window is gone or cannot be drawn";
    const std::size_t first = log.find(failure);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching again from one past the first match proves the failure was logged only once over
    // the three updates.
    EXPECT_EQ(log.find(failure, first + 1), std::string::npos) << log;
    EXPECT_FALSE(LogHas("GLX:")) << log;
}

// A flat quad seen straight on: a solid ground texture on stage 0 and a two-texel black and
// white lightmap on stage 1 over the quad's second coordinate set, the rest of the window
// clear. Columns: black, ground, clear (one pixel of slack at each seam).
TEST_F(OpenGLRendererTest, TheLightmapOnStageOneShadesTheGround)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    auto ground = MakeTexture(1, 1, {kGround}, true);
    auto lightmap = MakeTexture(2, 1, {kBlack, kWhite}, true);
    ASSERT_EQ(renderer->CreateTexture(ground.get()), ERROR_NONE) << LogText();
    ASSERT_EQ(renderer->CreateTexture(lightmap.get()), ERROR_NONE) << LogText();
    Quad quad(-1.0f, 0.5f);  // columns 0 to 47 of 64
    DrawEachFrame(quad.info.get(), GroundMaterial(ground.get(), lightmap.get()));

    // The lightmap's two texels spread over the quad's 48 columns: black under the left half, and
    // white (leaving the ground as it is) under the right. Columns 23, 24, 47 and 48 sit on the
    // seams and are not checked.
    const std::vector<std::uint32_t> pixels = Frame();
    ExpectColumns(pixels, 0, 22, kBlack);
    ExpectColumns(pixels, 25, 46, kGround);
    ExpectColumns(pixels, 49, kWidth - 1, kClear);
    EXPECT_EQ(renderer->Statistic(STAT_PRIMITIVES), 2u);  // the strip's two triangles, this frame
}

TEST_F(OpenGLRendererTest, WithoutMultitextureStageOneIsIgnored)
{
    // Set before OpenRenderer, so the backend starts without multitexture, as HasMultitexture
    // confirms.
    OpenGLRenderer::IgnoreMultitexture(true);
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    EXPECT_FALSE(static_cast<OpenGLRenderer*>(renderer->Backend())->HasMultitexture());
    renderer->SetClearColor(kClearColor);
    auto ground = MakeTexture(1, 1, {kGround}, true);
    auto lightmap = MakeTexture(2, 1, {kBlack, kWhite}, true);
    renderer->CreateTexture(ground.get());
    renderer->CreateTexture(lightmap.get());
    Quad quad(-1.0f, 0.5f);
    DrawEachFrame(quad.info.get(), GroundMaterial(ground.get(), lightmap.get()));

    const std::vector<std::uint32_t> pixels = Frame();
    ExpectColumns(pixels, 0, 46, kGround);  // the lightmap neither shades nor replaces the ground
    ExpectColumns(pixels, 49, kWidth - 1, kClear);
}

TEST_F(OpenGLRendererTest, UncolouredFormatsDrawWhiteAndColouredOnesTheirColours)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    Material* unlit = Material::CreateMaterial();
    // Both draws use only depth reading and writing, so each shows its vertex colours directly.
    unlit->renderFlags = RenderFlags::Z_READ | RenderFlags::Z_WRITE;

    Quad white(-1.0f, 0.0f);  // VERTEX3D2: no vertex colours
    std::unique_ptr<VertexArray> coloured;
    // VERTEX3DC carries a colour per vertex. This quad covers x 0 to 1, the right half of the
    // window.
    CreateVertexArray(coloured, "VERTEX3DC", VertexFlags::POSITION);
    coloured->Allocate(4);
    const float xs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float ys[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        coloured->SetPosition(i, VECTOR3{xs[i], ys[i], 0.5f});
        coloured->SetColor(i, renderer->ColorToVertexColor(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // Two triangles as a list: 0,1,2 and 2,1,3.
    std::uint16_t listIndices[6] = {0, 1, 2, 2, 1, 3};
    OwnedPrimitiveInfo list = CreateOwnedPrimitiveInfo();
    list->vertexArray = coloured.get();
    list->indices = listIndices;
    list->indexCount = 6;
    list->primitiveCount = 2;
    list->primitiveType = PRIMITIVE_TRIANGLELIST;
    DrawingComponent::onDraw = [&](Renderer* r) {
        r->Submit(RENDERBUCKET_IMMEDIATE, white.info.get(), unlit, 0.0f);
        r->Submit(RENDERBUCKET_IMMEDIATE, list.get(), unlit, 0.0f);
    };
    const std::vector<std::uint32_t> pixels = Frame();
    // Columns 31 and 32, at the seam between the halves, are not checked.
    ExpectColumns(pixels, 0, 30, kWhite);
    ExpectColumns(pixels, 33, kWidth - 1, 0xFF0000);
}

TEST_F(OpenGLRendererTest, LineListsAreDrawn)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    // A horizontal line through the middle row, in pixel centres.
    const float y = 1.0f - (static_cast<float>(kHeight / 2) + 0.5f) * 2.0f / kHeight;
    DrawingComponent::onDraw = [y](Renderer* r) {
        r->Draw3DLine(VECTOR3{-1.0f, y, 0.5f}, VECTOR3{1.0f, y, 0.5f}, VECTOR4{0.0f, 1.0f, 0.0f, 1.0f}, 1);
    };
    const std::vector<std::uint32_t> pixels = Frame();
    EXPECT_EQ(At(pixels, kWidth / 2, kHeight / 2), 0x00FF00u);
    // Row 2 is far from the line, so it stays clear.
    EXPECT_EQ(At(pixels, kWidth / 2, 2), kClear);
}

TEST_F(OpenGLRendererTest, ScreenSpaceVerticesUseATopLeftPixelProjection)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    std::unique_ptr<VertexArray> screen;
    CreateVertexArray(screen, "VERTEX2D1", VertexFlags::SCREEN_POSITION);
    screen->Allocate(4);
    // Positions are in pixels, with the origin at the top left, so the strip covers x 0 to 16 and
    // y 0 to 8.
    const float xs[4] = {0.0f, 0.0f, 16.0f, 16.0f};
    const float ys[4] = {8.0f, 0.0f, 8.0f, 0.0f};  // clockwise on screen, y down
    for (std::uint32_t i = 0; i < 4; ++i) {
        screen->SetTransformedPosition(i, VECTOR4{xs[i], ys[i], 0.5f, 1.0f});
        screen->SetColor(i, renderer->ColorToVertexColor(1.0f, 1.0f, 0.0f, 1.0f));
    }
    std::uint16_t indices[4] = {0, 1, 2, 3};
    OwnedPrimitiveInfo strip = CreateOwnedPrimitiveInfo();
    strip->vertexArray = screen.get();
    strip->indices = indices;
    strip->indexCount = 4;
    strip->primitiveCount = 2;
    strip->primitiveType = PRIMITIVE_TRIANGLESTRIP;
    Material* flat = Material::CreateMaterial();
    flat->renderFlags = 0;
    DrawEachFrame(strip.get(), flat);
    const std::vector<std::uint32_t> pixels = Frame();
    // The corner pixels (0,0) and (15,7) lie inside the rectangle; (17,0) and (0,9) lie just
    // outside it.
    EXPECT_EQ(At(pixels, 0, 0), 0xFFFF00u);
    EXPECT_EQ(At(pixels, 15, 7), 0xFFFF00u);
    EXPECT_EQ(At(pixels, 17, 0), kClear);
    EXPECT_EQ(At(pixels, 0, 9), kClear);
}

TEST_F(OpenGLRendererTest, ADrawBeyondItsIndicesIsAFailedDraw)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    Quad quad(-1.0f, 1.0f);
    quad.info->primitiveCount = 3;  // a strip of three triangles needs five indices; there are four
    Material* material = Material::CreateMaterial();
    int drawn = -1;
    std::uint32_t calls = 0;
    std::uint32_t primitives = 0;
    DrawingComponent::onDraw = [&](Renderer* r) {
        // DrawPrimitive reports 0 for the refused draw. The call is still counted, but it adds no
        // primitives.
        drawn = r->DrawPrimitive(quad.info.get(), 0);
        calls = r->Statistic(STAT_DRAW_CALLS);
        primitives = r->Statistic(STAT_PRIMITIVES);
        (void)material;
    };
    // Nothing of the quad reaches the window.
    ExpectColumns(Frame(), 0, kWidth - 1, kClear);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(primitives, 0u);
}

TEST_F(OpenGLRendererTest, ColourPackingClampsEachComponent)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    RenderBackend* backend = renderer->Backend();
    // Each component is scaled by 255 and truncated, so 0.5 gives 0x7F. The packed word holds R in
    // its lowest byte and A in its highest.
    EXPECT_EQ(backend->ColorToVertexColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFF007FFFu);  // bytes R, G, B, A
    // Components are clamped to 0..1 first: 2 and 7 give 0xFF, -1 gives 0, and 0.25 gives 0x3F
    // (63.75 truncated).
    EXPECT_EQ(backend->ColorToVertexColor(2.0f, -1.0f, 0.25f, 7.0f), 0xFF3F00FFu);
}

TEST_F(OpenGLRendererTest, ATextureShorterThanItsSizeIsRefusedNotRead)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    auto texture = MakeTexture(4, 4, {kGround}, true);  // 1 pixel of 16
    EXPECT_EQ(renderer->CreateTexture(texture.get()), ERROR_INVALID_ARGUMENT);
    EXPECT_TRUE(LogHas("CreateTexture of a texture without its pixels")) << LogText();
    // The refusal leaves the texture with no device texture.
    EXPECT_EQ(texture->deviceTexture, nullptr);
}

// Names of the old context are forgotten at a reset: recreating the textures in another
// order must not delete one texture's new name as the other's old one.
TEST_F(OpenGLRendererTest, TextureNamesDoNotOutliveTheirContext)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    auto first = MakeTexture(1, 1, {0xFFFF0000}, true);
    auto second = MakeTexture(1, 1, {kGround}, true);
    ASSERT_EQ(renderer->CreateTexture(first.get()), ERROR_NONE);
    ASSERT_EQ(renderer->CreateTexture(second.get()), ERROR_NONE);
    // After the reset both textures are recreated in reverse order. Only the second one is drawn,
    // and the backend must end up holding exactly two names.
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE) << LogText();
    ASSERT_EQ(renderer->CreateTexture(second.get()), ERROR_NONE);
    ASSERT_EQ(renderer->CreateTexture(first.get()), ERROR_NONE);
    Quad quad(-1.0f, 1.0f);
    DrawEachFrame(quad.info.get(), GroundMaterial(second.get(), nullptr));
    ExpectColumns(Frame(), 0, kWidth - 1, kGround);
    EXPECT_EQ(static_cast<OpenGLRenderer*>(renderer->Backend())->TextureNameCount(), 2u);
}

// A texture uploaded with one level that later asks for filtering stays complete.
TEST_F(OpenGLRendererTest, ASingleLevelTextureGivenFiltersStaysVisible)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    // 2 x 2: a 1 x 1 texture is a whole mipmap chain by itself.
    auto ground = MakeTexture(2, 2, {kGround, kGround, kGround, kGround}, true);
    ASSERT_EQ(renderer->CreateTexture(ground.get()), ERROR_NONE);
    // Filtering is requested only after the single-level upload, and ApplyTextureStates then
    // applies it.
    ground->propertyFlags |= TextureProperties::FILTERS;
    renderer->ApplyTextureStates(ground.get());
    Quad quad(-1.0f, 1.0f);
    DrawEachFrame(quad.info.get(), GroundMaterial(ground.get(), nullptr));
    ExpectColumns(Frame(), 0, kWidth - 1, kGround);
}

// Creating a texture binds it behind the renderer's stage cache; the stage must still show
// the texture the cache names.
TEST_F(OpenGLRendererTest, TextureWorkBehindTheStageCacheLeavesTheStageAsCached)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    auto ground = MakeTexture(1, 1, {kGround}, true);
    auto other = MakeTexture(1, 1, {0xFFFF0000}, true);
    renderer->CreateTexture(ground.get());
    Quad quad(-1.0f, 1.0f);
    Material* material = GroundMaterial(ground.get(), nullptr);
    bool createOther = false;
    // The first frame draws the quad twice with nothing in between. The second frame creates
    // another texture between the draws, and both frames must show the ground rather than red.
    DrawingComponent::onDraw = [&](Renderer* r) {
        r->Submit(RENDERBUCKET_IMMEDIATE, quad.info.get(), material, 0.0f);
        if (createOther) r->CreateTexture(other.get());
        r->Submit(RENDERBUCKET_IMMEDIATE, quad.info.get(), material, 0.0f);
    };
    ExpectColumns(Frame(), 0, kWidth - 1, kGround);
    createOther = true;
    ExpectColumns(Frame(), 0, kWidth - 1, kGround);
}

// A second draw at the same depth (an extra material pass) must show.
TEST_F(OpenGLRendererTest, DrawsAtEqualDepthPassTheDepthTest)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    auto ground = MakeTexture(1, 1, {kGround}, true);
    auto red = MakeTexture(1, 1, {0xFFFF0000}, true);
    renderer->CreateTexture(ground.get());
    renderer->CreateTexture(red.get());
    Quad quad(-1.0f, 1.0f);
    Material* first = GroundMaterial(ground.get(), nullptr);
    Material* pass = GroundMaterial(red.get(), nullptr);
    // Both draws cover the same quad at the same depth, and the later red pass must win
    // everywhere.
    DrawingComponent::onDraw = [&](Renderer* r) {
        r->Submit(RENDERBUCKET_IMMEDIATE, quad.info.get(), first, 0.0f);
        r->Submit(RENDERBUCKET_IMMEDIATE, quad.info.get(), pass, 0.0f);
    };
    ExpectColumns(Frame(), 0, kWidth - 1, 0xFF0000);
}

TEST_F(OpenGLRendererTest, ADirectionalLightLightsTheGroundFromWhereItShines)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    // Black ambient light, so only the directional light can colour the quad.
    renderer->SetAmbientLight(VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
    Quad quad(-1.0f, 1.0f);  // normals face the viewer (-z)
    Material* lit = Material::CreateMaterial();
    LightRecord light;
    light.type = LIGHT_DIRECTIONAL;
    light.color = VECTOR4{1.0f, 0.0f, 0.0f, 1.0f};
    light.specularFactor = 0.0f;
    // The same scene is run once per direction, and SCOPED_TRACE names the direction in any
    // failure.
    for (const float z : {1.0f, -1.0f}) {
        SCOPED_TRACE(z);
        light.direction = VECTOR3{0.0f, 0.0f, z};
        // The callback captures light by reference, so each Frame sees the direction set just
        // before it.
        DrawingComponent::onDraw = [&](Renderer* r) {
            r->ClearLights();
            r->AddLight(light);
            r->Submit(RENDERBUCKET_IMMEDIATE, quad.info.get(), lit, 0.0f);
        };
        // Shining along +z it meets the faces head on; along -z it lights their backs only.
        ExpectColumns(Frame(), 0, kWidth - 1, z > 0.0f ? 0xFF0000 : 0x000000);
    }
}

// Two queued objects, each with its own light and placed by its world matrix: putting the
// lights back for each entry must not undo the entry's placement. Columns: red, clear, green.
TEST_F(OpenGLRendererTest, QueuedLitObjectsAreDrawnWhereTheirWorldMatricesPutThem)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    renderer->SetAmbientLight(VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
    Quad quad(-0.25f, 0.25f);  // columns 24 to 39 where it stands
    Material* lit = Material::CreateMaterial();
    struct Placed {
        float x;
        VECTOR4 color;
    };
    // Offsets of -0.75 and +0.75 in clip x move the 16-column quad 24 columns either way, from
    // 24-39 to 0-15 and 48-63. One column at each inner edge is left unchecked.
    const Placed placed[2] = {{-0.75f, VECTOR4{1.0f, 0.0f, 0.0f, 1.0f}}, {0.75f, VECTOR4{0.0f, 1.0f, 0.0f, 1.0f}}};
    DrawingComponent::onDraw = [&](Renderer* r) {
        for (const Placed& object : placed) {
            LightRecord light;
            light.type = LIGHT_DIRECTIONAL;
            light.direction = VECTOR3{0.0f, 0.0f, 1.0f};
            light.color = object.color;
            light.specularFactor = 0.0f;
            r->AddLight(light);
            r->SetTransform(TRANSFORM_WORLD, TranslationMatrix(VECTOR3{object.x, 0.0f, 0.0f}));
            // Opaque entries are queued rather than drawn here. Each must keep the world matrix
            // and light it was submitted with, even though the matrix is reset before this
            // callback returns.
            r->Submit(RENDERBUCKET_OPAQUE, quad.info.get(), lit, object.x);
            // Each object's light is dropped before the next one is added, so each light applies
            // to one entry only.
            r->ClearObjectLights();
        }
        // Reset to identity so that nothing drawn later is offset.
        r->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    };
    const std::vector<std::uint32_t> pixels = Frame();
    ExpectColumns(pixels, 0, 14, 0xFF0000);
    ExpectColumns(pixels, 17, 46, kClear);
    ExpectColumns(pixels, 49, kWidth - 1, 0x00FF00);
}

TEST_F(OpenGLRendererTest, FogCoversWhatLiesBeyondItsEnd)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    Quad quad(-1.0f, 1.0f);  // at eye distance 0.5
    Material* unlit = Material::CreateMaterial();
    unlit->renderFlags = RenderFlags::Z_READ | RenderFlags::Z_WRITE | RenderFlags::FOG;
    DrawEachFrame(quad.info.get(), unlit);
    ExpectColumns(Frame(), 0, kWidth - 1, kWhite);  // fog is off until the environment turns it on
    renderer->SetFogEnabled(1);
    // The fog ends at 0.25 and the quad is at eye distance 0.5, so the quad lies past the fog's
    // end and takes the fog colour in full.
    renderer->SetFog(VECTOR4{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 0.25f);
    ExpectColumns(Frame(), 0, kWidth - 1, 0x00FF00);
}

// Fullscreen in a child window is refused; the renderer is left without a context, draws
// nothing, says so once, and the next reset goes windowed again.
TEST_F(OpenGLRendererTest, AFailedResetFallsBackToWindowed)
{
    const unsigned long parent = hostWindow;
    // A child window, so the fullscreen request below is refused.
    hostWindow = display().CreateChild(parent, kWidth, kHeight);
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    renderer->SetClearColor(kClearColor);
    // Defaults that the next ResetDevice uses. After the refusal, the fullscreen default reads 0.
    Renderer::SetDisplayDefaults(1, kWidth, kHeight, 32, 16, 0);
    EXPECT_EQ(renderer->ResetDevice(), ERROR_FAILED);
    EXPECT_TRUE(LogHas("fullscreen not supported in a window that is not top-most")) << LogText();
    EXPECT_TRUE(LogHas("could not set fullscreen window properties")) << LogText();
    EXPECT_TRUE(LogHas("OpenGL renderer falling back to windowed mode")) << LogText();
    EXPECT_EQ(DisplayDefaults::Get().fullscreen, 0);

    // Without a context each frame returns 0, and the missing-context message appears once across
    // both frames.
    EXPECT_EQ(renderer->RenderFrame(0.02f), 0);
    EXPECT_EQ(renderer->RenderFrame(0.02f), 0);
    const std::string noContext = "OpenGL renderer has no rendering context";
    const std::size_t first = LogText().find(noContext);
    ASSERT_NE(first, std::string::npos) << LogText();
    EXPECT_EQ(LogText().find(noContext, first + 1), std::string::npos) << "said once";

    // The next reset succeeds in a window, and drawing resumes with the clear colour.
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE) << LogText();
    renderer->SetClearColor(kClearColor);
    ExpectColumns(Frame(), 0, kWidth - 1, kClear);
    // Destroys the child and puts the parent back for TearDown.
    display().Destroy(hostWindow);
    hostWindow = parent;
}

TEST_F(OpenGLRendererTest, AWindowThatDisappearsIsReportedOnceWithoutEndingTheProcess)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    display().Destroy(hostWindow);
    // Each frame into the destroyed window returns 0 without ending the process, and the failure
    // is logged once.
    EXPECT_EQ(renderer->RenderFrame(0.02f), 0);
    EXPECT_EQ(renderer->RenderFrame(0.02f), 0);
    const std::string gone = "OpenGL renderer could not present: the window is gone";
    const std::size_t first = LogText().find(gone);
    ASSERT_NE(first, std::string::npos) << LogText();
    EXPECT_EQ(LogText().find(gone, first + 1), std::string::npos) << "said once";
    // Removing the window afterwards still shuts the renderer down.
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(VekEngine::GetComponent(RENDERER), nullptr);
    hostWindow = display().CreateTopLevel(kWidth, kHeight);  // for TearDown
}

TEST_F(OpenGLRendererTest, ABadWindowIdIsAClearErrorAndTheRendererNeedsAWindow)
{
    // An id that names no window is refused. The log names the id, the X error and the failed
    // creation.
    EXPECT_EQ(engine->CreateComponent(WINDOW, Handle(0x3fffffff)), nullptr);
    EXPECT_TRUE(LogHas("*** ERROR: invalid argument X11 window: 0x3fffffff is not a window")) << LogText();
    EXPECT_TRUE(LogHas("BadWindow")) << LogText();
    EXPECT_TRUE(LogHas("Creating WINDOW component failed")) << LogText();
    char name[] = "OPENGL";
    // With no window component, the renderer cannot be created.
    EXPECT_EQ(engine->CreateComponent(RENDERER, name), nullptr);
    EXPECT_TRUE(LogHas("renderer requires a window")) << LogText();
}

} // namespace

namespace {

// A screen-space quad over columns left..right of height rows, in one colour.
struct ScreenQuad {
    // A strip in pixel coordinates with its top at y 0. Every vertex gets the renderer's packed
    // form of color.
    ScreenQuad(Renderer* renderer, float left, float right, float height, const VECTOR4& color)
    {
        CreateVertexArray(vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION);
        vertices->Allocate(4);
        const float xs[4] = {left, left, right, right};
        const float ys[4] = {height, 0.0f, height, 0.0f};
        for (std::uint32_t i = 0; i < 4; ++i) {
            vertices->SetTransformedPosition(i, VECTOR4{xs[i], ys[i], 0.5f, 1.0f});
            vertices->SetColor(i, renderer->ColorToVertexColor(color.x, color.y, color.z, color.w));
        }
        info->vertexArray = vertices.get();
        info->indices = indices;
        info->indexCount = 4;
        info->primitiveCount = 2;
        info->primitiveType = PRIMITIVE_TRIANGLESTRIP;
    }

    // Owns the vertices, so they live as long as the ScreenQuad that the draw callback keeps.
    std::unique_ptr<VertexArray> vertices;
    std::uint16_t indices[4] = {0, 1, 2, 3};
    // info points at this object's own indices array. The quads are therefore held through
    // shared_ptr, not copied or moved once built.
    OwnedPrimitiveInfo info = CreateOwnedPrimitiveInfo();
};

// The stencil passes as shadows use them: a quad over the left half counted into the stencil
// buffer without touching the colours, then a black full-window quad drawn where the count
// is at least 1. Without the stencil mapped the whole window would go black.
TEST_F(OpenGLRendererTest, TheStencilBufferIsReportedAndItsModesDarkenOnlyTheCountedRegion)
{
    Renderer* renderer = OpenRenderer();
    ASSERT_NE(renderer, nullptr) << LogText();
    // The renderer reports an 8-bit stencil buffer.
    EXPECT_EQ(renderer->HasStencilBuffer(), 8);
    renderer->SetClearColor(kClearColor);
    renderer->SetClearStencil(1);
    auto counted = std::make_shared<ScreenQuad>(renderer, 0.0f, kWidth / 2.0f, kHeight, VECTOR4{1.0f, 1.0f, 1.0f, 1.0f});
    auto darkening = std::make_shared<ScreenQuad>(renderer, 0.0f, kWidth, kHeight, VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
    // The shared pointers keep both quads alive for as long as the callback is installed.
    DrawingComponent::onDraw = [counted, darkening](Renderer* r) {
        r->SetTexture(nullptr, 0);
        r->SetColorOp(0, TextureOps::MOD, 1);
        r->SetColorOp(0, TextureOps::DISABLE, 1);
        r->SetRenderFlags(RenderFlags::ALPHABLEND | RenderFlags::STENCIL);
        // Blending with ZERO and ONE leaves the colours as they were while the stencil counts the
        // left half.
        r->SetBlendModes(BlendModes::ZERO, BlendModes::ONE);
        r->SetStencilMode(STENCIL_INCREMENT);
        r->Submit(RENDERBUCKET_IMMEDIATE, counted->info.get(), nullptr, 0.0f);
        // The darkening pass blends by source alpha and is drawn with the stencil test on.
        r->SetBlendModes(BlendModes::SRCALPHA, BlendModes::INVSRCALPHA);
        r->SetStencilMode(STENCIL_TEST);
        r->Submit(RENDERBUCKET_IMMEDIATE, darkening->info.get(), nullptr, 0.0f);
    };
    // Checked over three frames, and each frame must give the same black and clear split.
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<std::uint32_t> pixels = Frame();
        ExpectColumns(pixels, 0, kWidth / 2 - 1, kBlack);
        ExpectColumns(pixels, kWidth / 2, kWidth - 1, kClear);
    }
}

} // namespace
