// The "DIRECT3D" backend on the recording device: device creation, states, lights and the
// static and dynamic geometry paths, as device calls.

#include "RecordingDevice.h"
#include "RendererFixture.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "render/DisplayDefaults.h"
#include "render/Direct3DRenderer.h"
#include "render/Material.h"
#include "render/StaticSplit.h"
#include "render/VertexArray.h"

#include <numeric>

namespace {

// Runs the Direct3DRenderer over the recording device: tests set up caps, formats or modes in
// Record().setup, call Open, and then read back the recorded device calls and the log.
class Direct3DTest : public RendererTest {
protected:
    void SetUp() override
    {
        // Clearing comes before the base SetUp, so the previous test's recording is gone while
        // anything recorded during fixture start-up is kept.
        Record().Clear();
        RendererTest::SetUp();
        DisplayDefaults::Restore();
        // The factory builds a Direct3DRenderer over RecordingServices, so every device call the
        // backend makes lands in Record().
        Renderer::RegisterBackend("D3DREC", [](void) -> RenderBackend* {
            return new Direct3DRenderer(RecordingServices());
        });
    }
    void TearDown() override
    {
        RendererTest::TearDown();
        // Display defaults and image scaling are static state that tests change, so both are put
        // back after every test.
        DisplayDefaults::Restore();
        ImageFile::SetScaling(1.0f, 0);
    }

    // Returns null when creation fails, which several tests check for.
    Renderer* Open() { return CreateRenderer("D3DREC"); }
    static Direct3DRenderer& Backend(Renderer* renderer)
    {
        // Only valid for renderers made by Open, whose backend is a Direct3DRenderer.
        return *static_cast<Direct3DRenderer*>(renderer->Backend());
    }
    void AutoFeatureScaling() { engine->ExecuteScript("AutoFeatureScaling(TRUE)"); }
    static void HardwareCaps(std::uint32_t maxPrimitives)
    {
        // Sets hardware transform and lighting without PUREDEVICE. It must be called before Open
        // so device creation reads it.
        Record().setup.caps.devCaps = DeviceCapsFlags::HWTRANSFORMANDLIGHT;
        Record().setup.caps.maxPrimitiveCount = maxPrimitives;
    }
    static bool Called(const std::string& call)
    {
        return std::find(Record().calls.begin(), Record().calls.end(), call) != Record().calls.end();
    }
};

// A vertex array of count VERTEX3D1 vertices and an info over indices.
struct Geometry {
    std::unique_ptr<VertexArray> vertices;
    std::vector<std::uint16_t> indices;
    // info points into vertices and indices, so a Geometry must outlive every draw of its info,
    // and indices must not be resized after construction.
    OwnedPrimitiveInfo info = CreateOwnedPrimitiveInfo();

    // firstIndex and primitiveCount choose the range drawn, independent of how many indices the
    // list holds.
    Geometry(std::uint32_t vertexCount, std::vector<std::uint16_t> indexList, PRIMITIVE_TYPE type,
             std::uint32_t firstIndex, std::uint32_t primitiveCount)
        : indices(std::move(indexList))
    {
        CreateVertexArray(vertices, "VERTEX3D1", VertexFlags::POSITION);
        vertices->Allocate(vertexCount);
        info->vertexArray = vertices.get();
        info->indices = indices.data();
        info->indexCount = static_cast<std::uint32_t>(indices.size());
        info->firstIndex = firstIndex;
        info->primitiveCount = primitiveCount;
        info->primitiveType = type;
    }
};

// Index i is i % modulo: Sequence(6, 3) gives 0 1 2 0 1 2, and a modulo larger than count gives 0
// to count - 1.
std::vector<std::uint16_t> Sequence(std::uint32_t count, std::uint32_t modulo)
{
    std::vector<std::uint16_t> indices(count);
    for (std::uint32_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint16_t>(i % modulo);
    return indices;
}

// --- Device creation ------------------------------------------------------------------------

struct DepthCase {
    unsigned depth;
    unsigned stencil;
    std::set<DeviceFormat> supported;
    const char* chosen;  // null: creation fails
    // Set when the stencil request is dropped and a depth-only format is searched for instead.
    bool fallback;
};

TEST_F(Direct3DTest, DepthStencilFormatFollowsTheRequestAndFallsBackWithoutStencil)
{
    using F = DeviceFormat;
    // Three rows worked through. For 16/1, D15S1 has only 15 depth bits, so D24S8 is taken. For
    // 24/8 without D24S8, D24X4S4 has only 4 stencil bits, so the request falls back and takes
    // D24X8. For 32/8, there is no stencil format with 32 depth bits and no D32 after fallback, so
    // creation fails.
    const DepthCase cases[] = {
        {16, 0, {F::D16, F::D15S1, F::D24X8, F::D24S8, F::D24X4S4, F::D32}, "D16", false},
        {16, 0, {F::D24X8}, "D24X8", false},
        {15, 1, {F::D16, F::D15S1, F::D24S8}, "D15S1", false},
        {16, 1, {F::D16, F::D15S1, F::D24S8}, "D24S8", false},
        {24, 8, {F::D16, F::D24X8, F::D24S8}, "D24S8", false},
        {24, 4, {F::D24X4S4}, "D24X4S4", false},
        {24, 8, {F::D16, F::D24X8, F::D24X4S4}, "D24X8", true},
        {32, 0, {F::D16, F::D24X8, F::D32}, "D32", false},
        {32, 8, {F::D16, F::D24S8}, nullptr, true},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "/" << c.stencil << " -> " << (c.chosen ? c.chosen : "none"));
        Record().Clear();
        Record().setup.depthFormats = c.supported;
        Log().clear();
        // The arguments are fullscreen flag, width, height, colour bits, depth bits and stencil
        // bits, matching their use in the fullscreen test below.
        DisplayDefaults::Set(0, 0, 0, 32, c.depth, c.stencil);
        Renderer* renderer = Open();
        EXPECT_EQ(CountInLog("adapter does not support the requested depth/stencil mode"), c.fallback ? 1 : 0);
        EXPECT_EQ(CountInLog("\tattempting to find depth mode without stencil support...\n"), c.fallback ? 1 : 0);
        if (c.chosen == nullptr) {
            EXPECT_EQ(renderer, nullptr);
            EXPECT_EQ(CountInLog("adapter does not support the requested depth mode"), 1);
            continue;
        }
        ASSERT_NE(renderer, nullptr);
        const std::vector<std::string> created = Record().Only({"CreateDevice"});
        ASSERT_EQ(created.size(), 1u);
        // Spaces on both sides keep a format name from matching inside a longer one.
        EXPECT_NE(created[0].find(std::string(" ") + c.chosen + " "), std::string::npos) << created[0];
        // A stencil buffer exists only when stencil was asked for and was not dropped.
        EXPECT_EQ(renderer->HasStencilBuffer(), !c.fallback && c.stencil != 0 ? 1 : 0);
        // A fallback also writes 0 stencil bits back into the display defaults.
        EXPECT_EQ(DisplayDefaults::Get().stencilBits, c.fallback ? 0u : c.stencil);
        // Every case removes the renderer, so the next Open builds a fresh device.
        engine->RemoveComponent(RENDERER);
    }
}

TEST_F(Direct3DTest, SoftwareProcessingWithFeatureScalingDropsTheStencilRequest)
{
    // With no caps set, the device uses software processing; with feature scaling on, the 24/8
    // request loses its stencil before a format is chosen.
    AutoFeatureScaling();
    DisplayDefaults::Set(0, 0, 0, 32, 24, 8);
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(Record().Only({"CreateDevice"}).at(0).find("D24S8"), std::string::npos);
    EXPECT_EQ(CountInLog("disabled stencil buffer support!\n"), 1);
    EXPECT_EQ(renderer->HasStencilBuffer(), 0);
}

struct ProcessingCase {
    std::uint32_t devCaps;
    std::uint32_t maxPrimitives;
    // line is the expected log line. flags is how the creation flags print at the start of the
    // CreateDevice call. maximum is the expected GetMaxPrimitivesPerCall, and maximumLogged says
    // whether the caps limit is logged.
    const char* line;
    const char* flags;
    std::uint32_t maximum;
    bool maximumLogged;
};

TEST_F(Direct3DTest, VertexProcessingAndPrimitiveMaximumFollowTheCaps)
{
    const std::uint32_t hw = DeviceCapsFlags::HWTRANSFORMANDLIGHT;
    // Software and plain hardware devices get 3000 whatever the caps report, including 0 and
    // 65535. Only the pure device takes the caps value 1000 here, and it logs that value.
    const ProcessingCase cases[] = {
        {0, 1000, "creating a software VP device...\n", "0x20", 3000, false},
        {hw, 65535, "creating a hardware VP device...\n", "0x40", 3000, false},
        {hw, 0, "creating a hardware VP device...\n", "0x40", 3000, false},
        {hw | DeviceCapsFlags::PUREDEVICE, 1000, "creating a hardware (pure) VP device...\n", "0x50", 1000, true},
    };
    for (const ProcessingCase& c : cases) {
        SCOPED_TRACE(c.line);
        Record().Clear();
        Log().clear();
        Record().setup.caps.devCaps = c.devCaps;
        Record().setup.caps.maxPrimitiveCount = c.maxPrimitives;
        Renderer* renderer = Open();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(CountInLog(c.line), 1);
        EXPECT_EQ(CountInLog("max primitives per call: 1000\n"), c.maximumLogged ? 1 : 0);
        // rfind starting at position 0 returns 0 only when the call text begins with the expected
        // flags.
        EXPECT_EQ(Record().Only({"CreateDevice"}).at(0).rfind(std::string("CreateDevice ") + c.flags + " ", 0), 0u);
        EXPECT_EQ(renderer->GetMaxPrimitivesPerCall(), c.maximum);
        EXPECT_EQ(renderer->IsHardwareVertexProcessing(), c.devCaps != 0 ? 1 : 0);
        engine->RemoveComponent(RENDERER);
    }
}

struct FogCase {
    std::uint32_t rasterCaps;
    const char* line;
    // The expected fog render states, in the order the device receives them.
    std::vector<std::string> states;
};

TEST_F(Direct3DTest, FogMethodFollowsTheRasterCaps)
{
    using R = std::uint32_t;
    // WFOG plus FOGTABLE gives w-fog through the table mode. WFOG with only FOGVERTEX gives vertex
    // fog with range fog on. FOGTABLE alone, without WFOG, gives no fog and both modes at 0.
    const FogCase cases[] = {
        {R{RasterCapsFlags::WFOG | RasterCapsFlags::FOGTABLE | RasterCapsFlags::FOGVERTEX},
         "Direct3DRenderer using w-fog...\n",
         {"SetRenderState FogVertexMode 0", "SetRenderState FogTableMode 3"}},
        {R{RasterCapsFlags::WFOG | RasterCapsFlags::FOGVERTEX},
         "Direct3DRenderer using vertex-fog...\n",
         {"SetRenderState FogVertexMode 3", "SetRenderState RangeFogEnable 1", "SetRenderState FogTableMode 0"}},
        {R{RasterCapsFlags::FOGTABLE}, "Direct3DRenderer has no fog support...!\n",
         {"SetRenderState FogVertexMode 0", "SetRenderState FogTableMode 0"}},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.line);
        Record().Clear();
        Log().clear();
        Record().setup.caps.rasterCaps = c.rasterCaps;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(CountInLog(c.line), 1);
        // Only the three fog states are kept, in recorded order, so the comparison also checks
        // their order.
        const std::vector<std::string> fog = Record().Only(
            {"SetRenderState FogVertexMode", "SetRenderState FogTableMode", "SetRenderState RangeFogEnable"});
        EXPECT_EQ(fog, c.states);
        engine->RemoveComponent(RENDERER);
    }
}

struct ScalingCase {
    std::uint32_t memory;
    bool autoScaling;
    int lines;
    // factor and maximum are the expected ImageFile scale factor and size cap, and lines is how
    // many of the two scaling log lines appear.
    float factor;
    unsigned maximum;
};

TEST_F(Direct3DTest, TextureScalingFollowsTheTextureMemory)
{
    // With auto scaling on, 45000000 bytes or more leaves textures alone. One byte less caps them
    // at 256. Below 16000000 they are also halved, with a cap of 128. With auto scaling off, even
    // 1000 bytes scales nothing.
    const ScalingCase cases[] = {
        {256u << 20, true, 0, 1.0f, 0}, {45000000, true, 0, 1.0f, 0},  {44999999, true, 1, 1.0f, 256},
        {16000000, true, 1, 1.0f, 256}, {15999999, true, 2, 0.5f, 128}, {1000, false, 0, 1.0f, 0},
    };
    for (const ScalingCase& c : cases) {
        SCOPED_TRACE(c.memory);
        Record().Clear();
        Log().clear();
        // ImageFile scaling is static, so it is reset before each case instead of carrying over
        // from the previous one.
        ImageFile::SetScaling(1.0f, 0);
        if (c.autoScaling) AutoFeatureScaling();
        else engine->ExecuteScript("AutoFeatureScaling(FALSE)");
        Record().setup.textureMemory = c.memory;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(CountInLog("scaling textures (max 256)\n"), c.lines >= 1 ? 1 : 0);
        EXPECT_EQ(CountInLog("scaling textures by 50% (max 128)\n"), c.lines >= 2 ? 1 : 0);
        EXPECT_EQ(ImageFile::ScaleFactor(), c.factor);
        EXPECT_EQ(ImageFile::MaximumSize(), c.maximum);
        engine->RemoveComponent(RENDERER);
    }
}

struct CreateFailureCase {
    int result;
    const char* message;
};

TEST_F(Direct3DTest, CreateDeviceFailuresAreNamed)
{
    // DEVICEERR_DEVICELOST has no name of its own in the report, so it comes out as UNKNOWN.
    const CreateFailureCase cases[] = {
        {DEVICEERR_OUTOFVIDEOMEMORY, "CreateDevice - OUT OF VIDEO MEMORY"},
        {DEVICEERR_NOTAVAILABLE, "CreateDevice - NOT AVAILABLE"},
        {DEVICEERR_INVALIDCALL, "CreateDevice - INVALID CALL"},
        {DEVICEERR_DEVICELOST, "CreateDevice - UNKNOWN"},
    };
    for (const CreateFailureCase& c : cases) {
        SCOPED_TRACE(c.message);
        Record().Clear();
        Log().clear();
        Record().setup.createDeviceResult = c.result;
        // Each failure gives a null renderer and two log lines: the named error and the general
        // one.
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(CountInLog(c.message), 1);
        EXPECT_EQ(CountInLog("could not create D3D device"), 1);
    }
}

TEST_F(Direct3DTest, MissingAdapterFailsAsDirect3DCreate8)
{
    Record().setup.adapterMissing = true;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(CountInLog("Direct3DCreate8 failed"), 1);
}

TEST_F(Direct3DTest, FullscreenTakesTheFirstMatchingModeOfTheAdapter)
{
    // 32 colour bits in fullscreen pick the X8R8G8B8 mode. The device is created with windowed=0,
    // and the window is switched to 800 x 600.
    DisplayDefaults::Set(1, 800, 600, 32, 16, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Record().Only({"CreateDevice"}).at(0), "CreateDevice 0x20 800x600 X8R8G8B8 D16 windowed=0");
    EXPECT_NE(std::find(window->calls.begin(), window->calls.end(), "EnterFullscreen(800, 600)"), window->calls.end());
    EXPECT_EQ(window->Width(), 800u);
    engine->RemoveComponent(RENDERER);

    Record().Clear();
    // 16 colour bits pick R5G6B5 at the same size.
    DisplayDefaults::Set(1, 800, 600, 16, 16, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Record().Only({"CreateDevice"}).at(0), "CreateDevice 0x20 800x600 R5G6B5 D16 windowed=0");
    engine->RemoveComponent(RENDERER);

    Log().clear();
    // 1280 x 1024 is not in the recorded mode list, so no device is made.
    DisplayDefaults::Set(1, 1280, 1024, 32, 16, 0);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(CountInLog("adapter does not support the requested resolution/color mode"), 1);
}

// Script display settings reach the back buffer size through the mode list or the window.
TEST_F(Direct3DTest, OversizedBackBuffersAreRefusedAsOutOfMemory)
{
    // Both a 16385 x 16 mode and an 8192 x 8192 mode are refused before CreateDevice is ever
    // called, yet both log the same out-of-memory text as a failed call.
    Record().setup.modes = {{16385, 16, 60, DeviceFormat::X8R8G8B8}, {8192, 8192, 60, DeviceFormat::X8R8G8B8}};
    for (const DisplayMode& mode : Record().setup.modes) {
        SCOPED_TRACE(mode.width);
        Log().clear();
        // Only the calls are cleared between modes, leaving the setup with its mode list in place.
        Record().calls.clear();
        DisplayDefaults::Set(1, mode.width, mode.height, 32, 24, 8);
        EXPECT_EQ(Open(), nullptr);
        EXPECT_TRUE(Record().Only({"CreateDevice"}).empty());
        EXPECT_EQ(CountInLog("CreateDevice - OUT OF VIDEO MEMORY"), 1);
        EXPECT_EQ(CountInLog("could not create D3D device"), 1);
    }
}

TEST_F(Direct3DTest, AdapterInfoNamesEveryVersionPart)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Log().clear();
    // The backend is called directly after the log is cleared, so the text below is its whole
    // output.
    Backend(renderer).LogAdapterInfo();
    EXPECT_EQ(LogText(), "VIDEOCARD: Recording chipset (driver: recording, version: 6.14.0.3)\nVIDEO MEMORY: 268MB\n");
}

// --- Reset ----------------------------------------------------------------------------------

TEST_F(Direct3DTest, ResetReleasesEveryDeviceObjectAndRebuildsThem)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Texture texture(4, 4);
    ASSERT_EQ(renderer->CreateTexture(&texture), ERROR_NONE);
    // A texture made again keeps its entry and its old device texture is released once.
    ASSERT_EQ(renderer->CreateTexture(&texture), ERROR_NONE);
    EXPECT_EQ(Backend(renderer).TextureEntryCount(), 1u);
    // SetStatic gives the mesh device data, which ResetDevice has to rebuild.
    Geometry mesh(3, {0, 1, 2}, PRIMITIVE_TRIANGLELIST, 0, 1);
    SetStatic(mesh.info.get());
    ASSERT_NE(mesh.info->deviceData, nullptr);
    // Live device objects are counted before the reset so the count after it can be compared.
    const int liveBefore = Record().liveObjects;

    // Calls are cleared so that only what ResetDevice records is counted.
    Record().calls.clear();
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE);
    EXPECT_EQ(CountInLog("could not reset D3D device"), 0);
    EXPECT_EQ(Record().Only({"Reset"}).size(), 1u);
    EXPECT_EQ(Record().Only({"CreateVertexBuffer"}).size(), 5u);  // four rings and the mesh
    EXPECT_EQ(Record().Only({"CreateIndexBuffer"}).size(), 2u);
    EXPECT_EQ(Record().liveObjects, liveBefore - 1);  // the texture is not a cached resource
    // Making the texture again brings the live count back, still under a single entry.
    renderer->CreateTexture(&texture);
    EXPECT_EQ(Record().liveObjects, liveBefore);
    EXPECT_EQ(Backend(renderer).TextureEntryCount(), 1u);

    // The mesh info is dropped before the renderer goes. The two checks after removal then show no
    // object released twice and none left alive.
    mesh.info.reset();
    engine->RemoveComponent(RENDERER);
    EXPECT_EQ(Record().doubleReleases, 0);
    EXPECT_EQ(Record().liveObjects, 0);
}

TEST_F(Direct3DTest, TexturesAskForAFullChainOnlyWithMipmapsAndFilters)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Texture filtered(8, 4);
    Texture plain(8, 4);
    // Both textures are 8 x 4: filtered keeps the default mipmaps, while plain has them turned
    // off.
    plain.SetMipmaps(0);
    Record().calls.clear();
    ASSERT_EQ(renderer->CreateTexture(&filtered), ERROR_NONE);
    ASSERT_EQ(renderer->CreateTexture(&plain), ERROR_NONE);
    // Filtered asks for 0 levels, the full chain, and loads every level from the 8 x 4 source,
    // halving through 8x4, 4x2, 2x1 and 1x1. Plain asks for 1 level. Pitch 32 is 8 pixels of 4
    // bytes.
    EXPECT_EQ(Record().Only({"CreateTexture", "LoadSurface"}),
              (std::vector<std::string>{"CreateTexture 8 4 0 A8R8G8B8", "LoadSurface 8x4 from 8x4 pitch 32",
                                        "LoadSurface 4x2 from 8x4 pitch 32", "LoadSurface 2x1 from 8x4 pitch 32",
                                        "LoadSurface 1x1 from 8x4 pitch 32", "CreateTexture 8 4 1 A8R8G8B8",
                                        "LoadSurface 8x4 from 8x4 pitch 32"}));
    // A failing LoadSurface makes CreateTexture return an error and log one line.
    Record().setup.failing = {"LoadSurface"};
    Log().clear();
    EXPECT_NE(renderer->CreateTexture(&plain), ERROR_NONE);
    EXPECT_EQ(CountInLog("could not create Direct3D renderer specific texture"), 1);
}

// --- Static geometry ------------------------------------------------------------------------

TEST_F(Direct3DTest, LongTriangleListsAreDrawnInPiecesOfTheMaximum)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    // 7000 triangles over 21000 indices cycling 0 1 2, so every triangle uses only vertices 0 to
    // 2.
    Geometry mesh(3, Sequence(21000, 3), PRIMITIVE_TRIANGLELIST, 0, 7000);
    SetStatic(mesh.info.get());
    Record().calls.clear();
    // With the software maximum of 3000, the draw splits into 3000, 3000 and 1000 triangles. They
    // start at indices 0, 9000 and 18000, at 3 indices per triangle.
    ASSERT_EQ(renderer->DrawPrimitive(mesh.info.get(), 0), 1);
    EXPECT_EQ(Record().Only({"DrawIndexedPrimitive"}),
              (std::vector<std::string>{"DrawIndexedPrimitive 4 0 3 0 3000", "DrawIndexedPrimitive 4 0 3 9000 3000",
                                        "DrawIndexedPrimitive 4 0 3 18000 1000"}));
}

// Which strip triangles the pieces draw, each piece starting on an even triangle.
std::vector<int> StripCoverage(const std::vector<SplitPiece>& pieces, std::uint32_t total)
{
    // drawn counts how many pieces draw each triangle; at() throws if a piece reaches past total.
    std::vector<int> drawn(total, 0);
    for (const SplitPiece& piece : pieces) {
        // An even start keeps the strip's winding, because triangles in a strip alternate
        // orientation.
        EXPECT_EQ(piece.startIndex % 2, 0u);
        // With firstIndex 0, triangle t of a strip starts at index t, so startIndex doubles as a
        // triangle number.
        for (std::uint32_t t = 0; t < piece.primitiveCount; ++t) drawn.at(piece.startIndex + t) += 1;
    }
    return drawn;
}

TEST(StaticSplitTest, StripPiecesCoverEveryTriangleWithEvenAndOddMaximum)
{
    struct Case {
        std::uint32_t total;
        std::uint32_t maximum;
        std::size_t pieces;
    };
    // With an odd maximum, not every piece can be used in full, because the next start must be
    // even. For example, 5998 at 2999 needs 3 pieces: two pieces of 2999 would start the second at
    // odd index 2999.
    const Case cases[] = {{7000, 3000, 3}, {7000, 2999, 3}, {6000, 3000, 2}, {5998, 2999, 3}, {7, 2, 4}, {9, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " at " << c.maximum);
        // A strip of total triangles uses total + 2 indices. Modulo 65535 keeps them distinct, so
        // each piece's vertex range matches its index range.
        const std::vector<std::uint16_t> indices = Sequence(c.total + 2, 65535);
        std::vector<SplitPiece> pieces;
        ASSERT_TRUE(PlanSplit(PRIMITIVE_TRIANGLESTRIP, indices.data(), 0, c.total, c.maximum, pieces));
        EXPECT_EQ(pieces.size(), c.pieces);
        const std::vector<int> drawn = StripCoverage(pieces, c.total);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0), 0) << "a triangle is never drawn";
        for (const SplitPiece& piece : pieces) {
            EXPECT_LE(piece.primitiveCount, c.maximum);
            EXPECT_EQ(piece.minVertex, piece.startIndex);
            EXPECT_EQ(piece.vertexCount, piece.primitiveCount + 2);
        }
    }
    // Even maximum: pieces overlap by the two indices of the shared edge.
    std::vector<SplitPiece> pieces;
    const std::vector<std::uint16_t> indices = Sequence(7002, 65535);
    PlanSplit(PRIMITIVE_TRIANGLESTRIP, indices.data(), 0, 7000, 3000, pieces);
    // The next piece starts right at the end of the previous primitive range, so its first two
    // indices are the last two of the previous piece: 0 + 3000 + 2 - 2 = 3000.
    EXPECT_EQ(pieces[1].startIndex, pieces[0].startIndex + pieces[0].primitiveCount + 2 - 2);
    // Only strips are planned; a line list is refused.
    EXPECT_FALSE(PlanSplit(PRIMITIVE_LINELIST, indices.data(), 0, 7000, 3000, pieces));
}

// Mesh material groups share the first group's buffers and have their own ranges.
TEST_F(Direct3DTest, SplitPiecesDrawTheInfosOwnRange)
{
    // A hardware device whose limit is 4 triangles per call, so even these small ranges split.
    HardwareCaps(4);
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    // The 51 indices map to themselves. The owner draws 10 triangles from index 3, and the sharer
    // draws 6 triangles from index 33.
    Geometry owner(64, Sequence(3 + 30 + 18, 64), PRIMITIVE_TRIANGLELIST, 3, 10);
    Geometry sharer(64, {}, PRIMITIVE_TRIANGLELIST, 33, 6);
    sharer.info->indices = owner.indices.data();
    sharer.info->indexCount = owner.info->indexCount;
    sharer.info->vertexArray = owner.vertices.get();
    // The sharer has no static data of its own. It draws from the owner's buffers through
    // sharedSource, and only the owner goes through SetStatic.
    sharer.info->sharedSource = owner.info.get();
    SetStatic(owner.info.get());
    Record().calls.clear();
    ASSERT_EQ(renderer->DrawPrimitive(owner.info.get(), 0), 1);
    ASSERT_EQ(renderer->DrawPrimitive(sharer.info.get(), 0), 1);
    // The owner draws 4, 4 and 2 triangles at 3, 15 and 27, each piece taking 12 or 6 vertices
    // starting at its first index. The sharer draws 4 and 2 at 33 and 45, so neither info draws
    // outside its own range.
    EXPECT_EQ(Record().Only({"DrawIndexedPrimitive"}),
              (std::vector<std::string>{"DrawIndexedPrimitive 4 3 12 3 4", "DrawIndexedPrimitive 4 15 12 15 4",
                                        "DrawIndexedPrimitive 4 27 6 27 2", "DrawIndexedPrimitive 4 33 12 33 4",
                                        "DrawIndexedPrimitive 4 45 6 45 2"}));
}

TEST_F(Direct3DTest, FailingStaticDrawsAreReported)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Geometry mesh(3, {0, 1, 2}, PRIMITIVE_TRIANGLELIST, 0, 1);
    SetStatic(mesh.info.get());
    Record().setup.failing = {"DrawIndexedPrimitive"};
    // A failed device draw makes DrawPrimitive return 0.
    EXPECT_EQ(renderer->DrawPrimitive(mesh.info.get(), 0), 0);
    EXPECT_EQ(CountInLog("drawStaticPrimitives FAILED"), 1);
}

// --- Dynamic geometry -----------------------------------------------------------------------

TEST_F(Direct3DTest, DynamicUploadsAppendUntilTheRingIsFullThenDiscard)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    // 30000 vertices with an index reaching vertex 29999, so every draw uploads the whole array
    // even though it draws only two triangles. With no SetStatic, each draw takes the dynamic
    // path.
    Geometry strip(30000, {0, 1, 2, 29999}, PRIMITIVE_TRIANGLESTRIP, 0, 2);
    Record().calls.clear();
    for (int draw = 0; draw < 3; ++draw) ASSERT_EQ(renderer->DrawPrimitive(strip.info.get(), 0), 1);
    const std::string ring = "vb1";
    const std::vector<std::string> locks = Record().Only({"Lock", "SetIndices", "DrawIndexedPrimitive"});
    // Every upload locks 960000 bytes (30000 vertices of 32 bytes) plus 8 bytes of indices. The
    // second draw appends: vertices at offset 960000 with base vertex 30000, and indices at 8, so
    // startIndex is 4. The third would end at 2880000, past the 2097152-byte ring, so it locks
    // from 0 with other flags and base vertex 0, while the index ring still appends at 16.
    EXPECT_EQ(locks, (std::vector<std::string>{
                         "Lock " + ring + " 0 960000 0x1800", "Lock ib5 0 8 0x1800", "SetIndices ib5 0",
                         "DrawIndexedPrimitive 5 0 30000 0 2", "Lock " + ring + " 960000 960000 0x1800",
                         "Lock ib5 8 8 0x1800", "SetIndices ib5 30000", "DrawIndexedPrimitive 5 0 30000 4 2",
                         "Lock " + ring + " 0 960000 0x2800", "Lock ib5 16 8 0x1800", "SetIndices ib5 0",
                         "DrawIndexedPrimitive 5 0 30000 8 2"}));
    // The vertex ring is bound as stream source only once for all three draws.
    EXPECT_EQ(Record().Only({"SetStreamSource 0 vb"}).size(), 1u);
}

TEST_F(Direct3DTest, DynamicRingTakesAFullVertexArrayAndRefusesTooManyIndices)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    // 2097152 bytes is 65536 vertices of 32 bytes, so a full array addressed by 16-bit indices
    // fits.
    EXPECT_EQ(Record().Only({"CreateVertexBuffer"}).at(0), "CreateVertexBuffer 2097152 0x208 0x112");
    // Every 16-bit index names a vertex: the last line reads vertex 65535.
    Geometry lines(65536, Sequence(80000, 65536), PRIMITIVE_LINELIST, 0, 40000);
    // Starting at 20000, 60000 indices reach the end of the list; the 30000 lines are drawn over
    // the full 65536-vertex range.
    lines.info->firstIndex = 80000 - 60000;
    lines.info->primitiveCount = 30000;
    Record().calls.clear();
    EXPECT_EQ(renderer->DrawPrimitive(lines.info.get(), 0), 1);
    EXPECT_EQ(Record().Only({"DrawIndexedPrimitive"}),
              (std::vector<std::string>{"DrawIndexedPrimitive 2 0 65536 0 30000"}));

    lines.info->firstIndex = 0;
    lines.info->primitiveCount = 40000;
    Record().calls.clear();
    // All 80000 indices at once are refused before any lock or draw, and DrawPrimitive returns 0.
    EXPECT_EQ(renderer->DrawPrimitive(lines.info.get(), 0), 0);
    EXPECT_EQ(CountInLog("drawDynamicPrimitives FAILED"), 1);
    EXPECT_TRUE(Record().Only({"Lock", "DrawIndexedPrimitive"}).empty());
}

// --- States, materials and lights -----------------------------------------------------------

TEST_F(Direct3DTest, LightsBecomeDeviceLightsAndRangeZeroDisablesThem)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Direct3DRenderer& backend = Backend(renderer);
    const VECTOR4 color{0.5f, 0.25f, 1.0f, 1.0f};
    backend.setDirectionalLight(0, VECTOR3{0.0f, -1.0f, 0.0f}, color, 0.5f);
    backend.setPointLight(1, VECTOR3{1.0f, 2.0f, 3.0f}, color, 100.0f, 0.0f);
    backend.setSpotLight(2, VECTOR3{1.0f, 2.0f, 3.0f}, VECTOR3{0.0f, 0.0f, 1.0f}, color, 60.0f, 10.0f, 1.0f);
    const DeviceLight& directional = Record().lights.at(0);
    EXPECT_EQ(directional.type, LightType::Directional);
    // From colour components 0.5 and 0.25 with 0.5 as the last argument, the directional light's
    // specular becomes 0.75 and 0.625, while diffuse alpha is 0.
    EXPECT_FLOAT_EQ(directional.specular.r, 0.75f);
    EXPECT_FLOAT_EQ(directional.specular.g, 0.625f);
    EXPECT_EQ(directional.diffuse.a, 0.0f);
    EXPECT_EQ(directional.direction.y, -1.0f);
    const DeviceLight& point = Record().lights.at(1);
    EXPECT_EQ(point.type, LightType::Point);
    EXPECT_EQ(point.range, 100.0f);
    EXPECT_FLOAT_EQ(point.attenuation1, 1.0f / 7.5f);
    EXPECT_EQ(point.attenuation0, 0.0f);
    const DeviceLight& spot = Record().lights.at(2);
    EXPECT_EQ(spot.type, LightType::Spot);
    // Theta is half of the 60-degree angle and phi the full angle, both in radians.
    EXPECT_FLOAT_EQ(spot.theta, 30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(spot.phi, 60.0f * 0.017453292f);
    EXPECT_EQ(spot.falloff, 1.0f);
    EXPECT_FLOAT_EQ(spot.specular.r, 1.0f);
    EXPECT_TRUE(Record().lightEnabled.at(0) && Record().lightEnabled.at(1) && Record().lightEnabled.at(2));

    Record().lights.clear();
    // Point range 0 and spot range -1 send no SetLight call; they only disable lights 1 and 2.
    backend.setPointLight(1, VECTOR3{}, color, 0.0f, 0.0f);
    backend.setSpotLight(2, VECTOR3{}, VECTOR3{0.0f, 0.0f, 1.0f}, color, 60.0f, -1.0f, 0.0f);
    EXPECT_TRUE(Record().lights.empty());
    EXPECT_FALSE(Record().lightEnabled.at(1));
    EXPECT_FALSE(Record().lightEnabled.at(2));
}

TEST_F(Direct3DTest, MaterialKeepsTheDiffuseAlpha)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Material material;
    material.diffuse = VECTOR4{0.2f, 0.4f, 0.6f, 0.5f};
    material.shininess = 20.0f;
    renderer->ApplyMaterial(&material);
    // Diffuse alpha passes through as set, ambient alpha stays 0, and shininess becomes the
    // material power.
    EXPECT_EQ(Record().material.diffuse.a, 0.5f);
    EXPECT_EQ(Record().material.diffuse.b, 0.6f);
    EXPECT_EQ(Record().material.power, 20.0f);
    EXPECT_EQ(Record().material.ambient.a, 0.0f);
}

TEST_F(Direct3DTest, AmbientComponentsAreClampedBeforePacking)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Record().calls.clear();
    renderer->SetAmbientLight(VECTOR4{2.0f, 0.5f, -1.0f, 1.0f});
    // Each component is clamped to [0, 1], scaled by 255 and truncated: 2.0 → FF, 0.5 → 7F (127.5
    // cut to 127), -1.0 → 00, and alpha 1.0 → FF. They are packed as alpha, red, green, blue.
    EXPECT_EQ(Record().Only({"SetRenderState Ambient"}),
              (std::vector<std::string>{"SetRenderState Ambient " + std::to_string(0xFFFF7F00u)}));
}

TEST_F(Direct3DTest, VertexColoursAreA8R8G8B8Truncated)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    struct Case {
        float r, g, b, a;
        std::uint32_t packed;
    };
    // Truncation, not rounding: 0.999 → 254 (FE), 0.5 → 127 (7F), 0.0039 → 0, 0.2 → 51 (33).
    // Out-of-range values clamp, as in the last case.
    const Case cases[] = {{1.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},
                          {0.0f, 0.0f, 1.0f, 0.0f, 0x000000FFu},
                          {0.999f, 0.5f, 0.0039f, 0.2f, 0x33FE7F00u},
                          {2.0f, -1.0f, 0.5f, 1.0f, 0xFFFF007Fu}};
    for (const Case& c : cases)
        EXPECT_EQ(renderer->ColorToVertexColor(c.r, c.g, c.b, c.a), c.packed) << std::hex << c.packed;
}

TEST_F(Direct3DTest, StateChangesAddToTheCounters)
{
    Renderer* renderer = Open();
    ASSERT_NE(renderer, nullptr);
    Direct3DRenderer& backend = Backend(renderer);
    struct Case {
        std::function<void()> call;
        int counter;
        std::uint32_t amount;
    };
    // Each amount is the number of state changes that call adds. For example, STENCIL_INCREMENT
    // adds 7 render-state changes, STENCIL_DECREMENT right after it adds 1, and STENCIL_TEST adds
    // 3.
    const Case cases[] = {
        {[&] { backend.setRenderFlag(RenderFlags::SPECULAR, 1); }, STAT_RENDERSTATE_CHANGES, 1},
        {[&] { backend.setBlendModes(BlendModes::SRCALPHA, BlendModes::INVSRCALPHA); }, STAT_RENDERSTATE_CHANGES, 2},
        {[&] { backend.setStencilMode(STENCIL_INCREMENT); }, STAT_RENDERSTATE_CHANGES, 7},
        {[&] { backend.setStencilMode(STENCIL_DECREMENT); }, STAT_RENDERSTATE_CHANGES, 1},
        {[&] { backend.setStencilMode(STENCIL_TEST); }, STAT_RENDERSTATE_CHANGES, 3},
        {[&] { backend.setTextureProperty(0, TextureProperties::CLAMPUV, 1); }, STAT_TEXTURESTATE_CHANGES, 2},
        {[&] { backend.setTextureProperty(0, TextureProperties::FILTERS, 0); }, STAT_TEXTURESTATE_CHANGES, 3},
        {[&] { backend.setTextureProperty(1, TextureProperties::TEXTURE_TRANSFORM, 1); }, STAT_TEXTURESTATE_CHANGES, 1},
        {[&] { backend.setColorOp(1, TextureOps::ADD); }, STAT_TEXTURESTATE_CHANGES, 1},
        {[&] { backend.setTexCoordIndex(1, 1); }, STAT_TEXTURESTATE_CHANGES, 1},
    };
    for (const Case& c : cases) {
        // Counters are compared as differences, so changes made earlier, such as during device
        // creation, do not matter.
        const std::uint32_t before = renderer->Statistic(c.counter);
        c.call();
        EXPECT_EQ(renderer->Statistic(c.counter) - before, c.amount);
    }
    Record().calls.clear();
    backend.setTextureProperty(0, TextureProperties::SPHEREMAP, 1);
    backend.setTexCoordIndex(0, 1);
    backend.setRenderFlag(RenderFlags::REVERSE_CULL, 1);
    // SPHEREMAP records no call of its own. Its setting appears combined into the TexCoordIndex
    // value set next, and REVERSE_CULL becomes a single CullMode change.
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"SetTextureStageState 0 TexCoordIndex 65537",
                                                        "SetRenderState CullMode 2"}));
}

} // namespace
