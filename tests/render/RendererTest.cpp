// The renderer core through the recording backend: device cycle, frame, buckets, state
// cache, lights and screen-space arithmetic.

#include "RendererFixture.h"

#include "render/Direct3DRenderer.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"

#include <memory>

namespace {

// A triangle list over a small vertex array, drawing count triangles from first.
struct Geometry {
    explicit Geometry(std::uint32_t count, std::uint32_t first = 0)
    {
        // Three vertices and 30 indices cycling 0, 1, 2 allow up to ten triangles, all within the
        // three vertices.
        CreateVertexArray(vertices, "VERTEX3D1", VertexFlags::POSITION);
        vertices->Allocate(3);
        indices.assign(30, 0);
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint16_t>(i % 3);
        info = CreateOwnedPrimitiveInfo();
        info->vertexArray = vertices.get();
        info->indices = indices.data();
        info->indexCount = static_cast<std::uint32_t>(indices.size());
        info->firstIndex = first;
        info->primitiveCount = count;
    }
    // The line the recording backend is expected to write for this geometry; Geometry(2) gives
    // "drawDynamicPrimitives(2 from 0, pass 0)".
    std::string Draw() const { return "drawDynamicPrimitives(" + std::to_string(info->primitiveCount) + " from " +
                                      std::to_string(info->firstIndex) + ", pass 0)"; }

    std::unique_ptr<VertexArray> vertices;
    std::vector<std::uint16_t> indices;
    OwnedPrimitiveInfo info;
};

TEST_F(RendererTest, OpensWithTheResetSequenceAndSendsEveryInitialStateInOrder)
{
    Renderer* renderer = CreateRenderer("ReCoRdInG");  // names are compared without regard to case
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->IsOpen(), 1);
    const std::string log = LogText();
    for (const char* line : {"Initializing Recording renderer...\n", "Recording renderer resetting device...\n",
                             "Creating renderer specific textures...\n", "Creating renderer specific primitive info...\n",
                             "Recording renderer setting viewport to: 640 by 480\n", "Recording renderer initialized.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // The prefixes keep the device-cycle and state calls and leave out other backend traffic such
    // as frame calls.
    const std::vector<std::string> calls = Only(Recorder(renderer).Calls(), {"r", "c", "s", "S", "apply", "init", "bind"});
    const std::vector<std::string> expected = {
        "releaseDevice()", "resetDevice()", "registerVertexFormats()", "createDynamicBuffers()",
        // fog is off, so FOG is left out of the flags
        "setRenderFlag(0x01, 1)", "setRenderFlag(0x02, 1)", "setRenderFlag(0x04, 1)", "setRenderFlag(0x10, 0)",
        "setRenderFlag(0x20, 0)", "setRenderFlag(0x40, 0)", "setRenderFlag(0x80, 0)", "setBlendModes(0, 0)",
        "setColorOp(0, 2)", "setAlphaOp(0, 1)", "setTextureProperty(0, 0x01, 0)", "setTextureProperty(0, 0x02, 1)",
        "setTextureProperty(0, 0x04, 0)", "setTextureProperty(0, 0x08, 0)", "setTexCoordIndex(0, 0)",
        "setColorOp(1, 2)", "setAlphaOp(1, 1)", "setTextureProperty(1, 0x01, 0)", "setTextureProperty(1, 0x02, 1)",
        "setTextureProperty(1, 0x04, 0)", "setTextureProperty(1, 0x08, 0)", "setTexCoordIndex(1, 0)",
        "setHardwareViewport(640, 480)", "SetTransform(WORLD, translation 0 0 0)",
        "SetTransform(VIEW, translation 0 0 0)", "SetTransform(PROJECTION, translation 0 0 0)",
        "applyFog(0 0 0 0, 0, 0)", "applyClearColor(0 0 0 1)", "initRenderStates()"};
    EXPECT_EQ(calls, expected);

    Log().clear();
    engine->RemoveComponent(RENDERER);
    const std::string shutdown = LogText();
    const std::size_t first = shutdown.find("Shutting down Recording renderer...\n");
    const std::size_t textures = shutdown.find("Invalidating renderer specific textures...\n");
    const std::size_t infos = shutdown.find("Invalidating renderer specific primitive info...\n");
    const std::size_t last = shutdown.find("Recording renderer shutdown.\n");
    EXPECT_TRUE(first < textures && textures < infos && infos < last) << shutdown;
    // After shutdown the window's cursor state is applied as visible.
    EXPECT_EQ(window->calls.back(), "ApplyCursorState(1)");
}

TEST_F(RendererTest, UnknownAndUnbuiltBackendsCreateNothing)
{
    EXPECT_EQ(CreateRenderer("VULKAN"), nullptr);
    // A known name without a registered backend (the factory registered the built-in ones).
    Renderer::RegisterBackend("DIRECT3D", nullptr);
    EXPECT_EQ(CreateRenderer("direct3d"), nullptr);
    Renderer::RegisterBackend("DIRECT3D", CreateDirect3DBackend);
    // The OpenGL backend is built, but a window without an OpenGL context cannot carry it.
    EXPECT_EQ(CreateRenderer("opengl"), nullptr);
    const std::string log = LogText();
    EXPECT_NE(log.find("'VULKAN' unknown renderer type"), std::string::npos);
    EXPECT_NE(log.find("RENDERER component is not available in this build"), std::string::npos);
    EXPECT_NE(log.find("GetDC failed"), std::string::npos) << log;
}

TEST_F(RendererTest, ABackendThatFailsToOpenIsASeriousError)
{
    // With serious errors fatal, a failed open puts the engine in ENGINE_FAILED; TearDown turns
    // this off again.
    SetSeriousErrorsAreFatal(true);
    EXPECT_EQ(CreateRenderer("RECORDING_FAILING"), nullptr);
    EXPECT_EQ(VekEngine::GetComponent(RENDERER), nullptr);
    EXPECT_NE(LogText().find("recording backend: resetDevice failed"), std::string::npos);
    EXPECT_EQ(engine->State(), ENGINE_FAILED);
}

TEST_F(RendererTest, OpeningWithoutAWindowFails)
{
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(CreateRenderer(), nullptr);
    EXPECT_NE(LogText().find("renderer requires a window"), std::string::npos);
}

TEST_F(RendererTest, RemovingTheWindowShutsTheRendererDown)
{
    ASSERT_NE(CreateRenderer(), nullptr);
    engine->RemoveComponent(WINDOW);
    EXPECT_EQ(VekEngine::GetComponent(RENDERER), nullptr);
    EXPECT_NE(LogText().find("(renderer must be shut down)\n"), std::string::npos);
}

TEST_F(RendererTest, AFrameClearsDrawsThePassAndPresents)
{
    Renderer* renderer = CreateRenderer();
    Geometry geometry(2);
    DrawingComponent::onDraw = [&](Renderer* r) { r->Submit(RENDERBUCKET_OPAQUE, geometry.info.get(), nullptr, 1.0f); };
    // TakeCalls drains what opening recorded, so only the frame's calls remain to inspect.
    Recorder(renderer).TakeCalls();
    engine->Update(0.1f);
    const std::vector<std::string> frame =
        Only(Recorder(renderer).Calls(), {"BeginScene", "ClearBuffers", "draw", "EndScene", "Present"});
    EXPECT_EQ(frame, (std::vector<std::string>{"BeginScene()", "ClearBuffers(0, 1, 0)", geometry.Draw(), "EndScene()",
                                               "Present()"}));
    // Geometry(2) submits two triangles in one draw.
    EXPECT_EQ(renderer->Statistic(STAT_PRIMITIVES), 2u);
    EXPECT_EQ(renderer->Statistic(STAT_DRAW_CALLS), 1u);
}

TEST_F(RendererTest, AFailedBeginSceneDrawsNothingButPresents)
{
    Renderer* renderer = CreateRenderer();
    Geometry geometry(1);
    int drawPasses = 0;
    DrawingComponent::onDraw = [&](Renderer* r) {
        ++drawPasses;
        r->Submit(RENDERBUCKET_OPAQUE, geometry.info.get(), nullptr, 1.0f);
    };
    // The first frame succeeds and sets the draw-call count that the failed frame must leave
    // unchanged.
    engine->Update(0.1f);
    const std::uint32_t drawCalls = renderer->Statistic(STAT_DRAW_CALLS);
    Recorder(renderer).Fail("BeginScene");
    Recorder(renderer).Fail("Present");
    Recorder(renderer).TakeCalls();
    EXPECT_EQ(renderer->RenderFrame(0.1f), 0);
    // With BeginScene failing, nothing between it and Present is sent.
    EXPECT_EQ(Recorder(renderer).Calls(), (std::vector<std::string>{"BeginScene()", "Present()"}));
    // Calling RenderFrame directly does not call the world's draw hook again, so the count stays
    // at one.
    EXPECT_EQ(drawPasses, 1);
    EXPECT_EQ(renderer->Statistic(STAT_DRAW_CALLS), drawCalls);
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_OPAQUE), 1);
}

TEST_F(RendererTest, NothingIsDrawnWhileTheEngineIsInactive)
{
    Renderer* renderer = CreateRenderer();
    engine->Activate(0);
    Recorder(renderer).TakeCalls();
    renderer->Update(0.1f);
    EXPECT_TRUE(Only(Recorder(renderer).Calls(), {"BeginScene", "Present"}).empty());
}

TEST_F(RendererTest, BucketsDrawInTheirOrderWithStableKeys)
{
    Renderer* renderer = CreateRenderer();
    Material* blended = Material::CreateMaterial();
    blended->renderFlags |= RenderFlags::ALPHABLEND;
    std::vector<std::unique_ptr<Geometry>> g;
    for (std::uint32_t i = 1; i <= 9; ++i) g.push_back(std::make_unique<Geometry>(i));
    DrawingComponent::onDraw = [&](Renderer* r) {
        r->Submit(RENDERBUCKET_OVERLAY, g[0]->info.get(), nullptr, 0.0f);
        r->Submit(RENDERBUCKET_OPAQUE, g[1]->info.get(), nullptr, 5.0f);
        r->Submit(RENDERBUCKET_OPAQUE, g[2]->info.get(), nullptr, 2.0f);
        r->Submit(RENDERBUCKET_OPAQUE, g[3]->info.get(), nullptr, 5.0f);  // tie: after g[1]
        r->Submit(RENDERBUCKET_OPAQUE, g[4]->info.get(), blended, 1.0f);  // alpha: transparent bucket
        r->Submit(RENDERBUCKET_OPAQUE, g[5]->info.get(), blended, 7.0f);
        r->Submit(RENDERBUCKET_BACKGROUND, g[6]->info.get(), nullptr, 1.0f);
        r->Submit(RENDERBUCKET_BACKGROUND, g[7]->info.get(), nullptr, 3.0f);
        r->Submit(RENDERBUCKET_SHADOW, g[8]->info.get(), nullptr, -1.0f);
    };
    Recorder(renderer).TakeCalls();
    engine->Update(0.1f);
    std::vector<std::string> draws = Only(Recorder(renderer).Calls(), {"draw"});
    // Expected order: background, opaque, transparent, shadow, overlay. Background and transparent
    // entries go from the highest key down (3 before 1, 7 before 1), opaque from the lowest up (2,
    // then 5, 5). Equal keys keep their submission order.
    EXPECT_EQ(draws, (std::vector<std::string>{g[7]->Draw(), g[6]->Draw(), g[2]->Draw(), g[1]->Draw(), g[3]->Draw(),
                                               g[5]->Draw(), g[4]->Draw(), g[8]->Draw(), g[0]->Draw()}));
}

TEST_F(RendererTest, RefusedAndFailedDrawsCountAsDrawCallsWithoutPrimitives)
{
    Renderer* renderer = CreateRenderer();
    // Ten triangles from index 1 need indices 1 to 30, one more than the 30 there are.
    Geometry pastIndexCount(10, 1);  // needs 30 indices from 1 of 30
    Geometry pastVertices(1);
    pastVertices.indices[2] = 3;  // only three vertices
    Geometry noArray(1);
    noArray.info->vertexArray = nullptr;
    Geometry good(4);
    DrawingComponent::onDraw = [&](Renderer* r) {
        r->Submit(RENDERBUCKET_OPAQUE, pastIndexCount.info.get(), nullptr, 0.0f);
        r->Submit(RENDERBUCKET_IMMEDIATE, pastVertices.info.get(), nullptr, 0.0f);
        r->Submit(RENDERBUCKET_OPAQUE, noArray.info.get(), nullptr, 0.0f);
        // Bucket numbers 9 and -2 lie outside the bucket range.
        r->Submit(9, good.info.get(), nullptr, 0.0f);
        r->Submit(-2, good.info.get(), nullptr, 0.0f);
        r->Submit(RENDERBUCKET_OPAQUE, nullptr, nullptr, 0.0f);
    };
    Recorder(renderer).TakeCalls();
    engine->Update(0.1f);
    EXPECT_TRUE(Only(Recorder(renderer).Calls(), {"draw"}).empty());
    // All six submissions count as draw calls, yet none reaches the backend or adds primitives.
    EXPECT_EQ(renderer->Statistic(STAT_DRAW_CALLS), 6u);
    EXPECT_EQ(renderer->Statistic(STAT_PRIMITIVES), 0u);

    DrawingComponent::onDraw = [&](Renderer* r) { r->Submit(RENDERBUCKET_OPAQUE, good.info.get(), nullptr, 0.0f); };
    Recorder(renderer).Fail("drawDynamicPrimitives");
    engine->Update(0.1f);
    // The counters start again each frame, so the failed draw shows as one call with no
    // primitives.
    EXPECT_EQ(renderer->Statistic(STAT_DRAW_CALLS), 1u);
    EXPECT_EQ(renderer->Statistic(STAT_PRIMITIVES), 0u);
}

TEST_F(RendererTest, EmptyGeometryIsNotDrawnAtAll)
{
    Renderer* renderer = CreateRenderer();
    Geometry empty(1);
    empty.info->indexCount = 0;
    // Zero indices means nothing to draw, so not even a draw call is counted.
    renderer->Submit(RENDERBUCKET_IMMEDIATE, empty.info.get(), nullptr, 0.0f);
    EXPECT_EQ(renderer->Statistic(STAT_DRAW_CALLS), 0u);
}

TEST_F(RendererTest, TheStateCacheSendsOnlyChanges)
{
    Renderer* renderer = CreateRenderer();
    Material* material = Material::CreateMaterial();
    material->sourceBlend = BlendModes::SRCALPHA;
    material->destinationBlend = BlendModes::INVSRCALPHA;
    Recorder(renderer).TakeCalls();

    renderer->ApplyMaterial(material);
    // Without ALPHABLEND the blend factors stay; with fog off FOG is not sent.
    EXPECT_EQ(Recorder(renderer).TakeCalls(), (std::vector<std::string>{"setHardwareMaterial(" +
                                                                         std::to_string(material->id) + ")"}));
    material->renderFlags |= RenderFlags::ALPHABLEND;
    renderer->ApplyMaterial(material);
    // Turning on alpha blending sends the blend flag, then the blend factors set earlier, then the
    // material.
    EXPECT_EQ(Only(Recorder(renderer).TakeCalls(), {"set"}),
              (std::vector<std::string>{"setRenderFlag(0x20, 1)", "setBlendModes(3, 5)",
                                        "setHardwareMaterial(" + std::to_string(material->id) + ")"}));

    renderer->SetFogEnabled(1);
    renderer->SetRenderFlags(RenderFlags::FOG | RenderFlags::Z_READ);
    // Only flags that differ from the cache are sent: three are turned off and the fog flag,
    // allowed now that fog is on, is turned on; the Z_READ flag was already set and is not sent.
    EXPECT_EQ(Recorder(renderer).TakeCalls(),
              (std::vector<std::string>{"setRenderFlag(0x01, 0)", "setRenderFlag(0x04, 0)", "setRenderFlag(0x20, 0)",
                                        "setRenderFlag(0x08, 1)"}));
    renderer->SetFog(VECTOR4(0.5f, 0.5f, 0.5f, 1.0f), 2.0f, 9.0f);
    renderer->SetFog(VECTOR4(0.5f, 0.5f, 0.5f, 0.3f), 2.0f, 9.0f);  // alpha does not count
    // The second SetFog differs only in alpha, so it sends nothing; the one fog call shows alpha
    // as 0.
    EXPECT_EQ(Recorder(renderer).TakeCalls(), (std::vector<std::string>{"applyFog(0.5 0.5 0.5 0, 2, 9)"}));

    renderer->SetStencilMode(STENCIL_TEST);  // STENCIL off: nothing
    renderer->SetColorOp(1, TextureOps::DISABLE, 1);
    renderer->SetTexCoordIndex(1, 1);  // a disabled stage takes no index
    renderer->SetColorOp(1, TextureOps::MOD, 1);
    renderer->SetTexCoordIndex(1, 1);
    // The index given while the stage was disabled is dropped; the same index is sent once the
    // stage is enabled again.
    EXPECT_EQ(Recorder(renderer).TakeCalls(),
              (std::vector<std::string>{"setColorOp(1, 0)", "setColorOp(1, 2)", "setTexCoordIndex(1, 1)"}));
}

TEST_F(RendererTest, ScriptCommandsSetClearingAndRejectWrongValues)
{
    Renderer* renderer = CreateRenderer();
    Recorder(renderer).TakeCalls();
    // The COLOR argument is sent with alpha 1. SetClearColor(3) is rejected and logged without
    // stopping the later commands, and fps = TRUE adds one overlay line at the next frame.
    Run(*renderer, "R() { SetClearColor(COLOR(1, 0, 0)) ClearScreen(FALSE) SetClearColor(3) fps = TRUE; }");
    EXPECT_EQ(Recorder(renderer).TakeCalls(), (std::vector<std::string>{"applyClearColor(1 0 0 1)"}));
    EXPECT_NE(LogText().find("invalid argument 'SetClearColor'"), std::string::npos) << LogText();
    engine->Update(0.5f);
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"ClearBuffers"}), (std::vector<std::string>{"ClearBuffers(0, 1, 0)"}));
    ASSERT_EQ(renderer->OverlayLines().size(), 1u);

    Run(*renderer, "R() { Reset() }");
    // Reset from script goes through the backend's resetDevice exactly once.
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"resetDevice"}).size(), 1u);
}

TEST_F(RendererTest, OverlayShowsTheLastCompletedSecond)
{
    Renderer* renderer = CreateRenderer();
    Run(*renderer, "R() { fps = TRUE; fps_highlow = TRUE; render_stats = TRUE; }");
    renderer->AddStatistic(STAT_VISIBLE_OBJECTS, 3);
    renderer->AddStatistic(STAT_MATERIAL_CHANGES, 3);  // not the world's to count
    EXPECT_EQ(renderer->Statistic(STAT_VISIBLE_OBJECTS), 3u);
    // Four frames of 0.25 s complete one second, so FPS, high and low all read 4.0.
    for (int frame = 0; frame < 4; ++frame) renderer->RenderFrame(0.25f);
    const std::vector<std::string>& lines = renderer->OverlayLines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "4.0 FPS");
    EXPECT_EQ(lines[1], "4.0 H");
    EXPECT_EQ(lines[2], "4.0 L");
    EXPECT_EQ(lines[4], "0 triangles");
    // The three visible objects added before the frames do not appear; the overlay reads 0.
    EXPECT_EQ(lines[12], "0 visible objects");
}

TEST_F(RendererTest, AFifthLightIsRefused)
{
    Renderer* renderer = CreateRenderer();
    LightRecord light;
    light.type = LIGHT_POINT;
    light.range = 10.0f;
    for (int i = 0; i < 4; ++i) {
        light.position = VECTOR3(static_cast<float>(i), 0.0f, 0.0f);
        EXPECT_EQ(renderer->AddLight(light), ERROR_NONE);
    }
    EXPECT_EQ(renderer->AddLight(light), ERROR_FAILED);
    EXPECT_NE(LogText().find("too many lights"), std::string::npos);
    EXPECT_EQ(renderer->UsedLightSlots(), 4);
    // Slot 3 holds the fourth light, placed at x = 3.
    EXPECT_EQ(renderer->LightSlot(3).position.x, 3.0f);
    // An environment light needs every used slot to hold one.
    renderer->ClearLights();
    renderer->AddLight(light);
    Recorder(renderer).TakeCalls();
    EXPECT_EQ(renderer->AddEnvironmentLight(LightRecord()), ERROR_NONE);
    EXPECT_TRUE(Recorder(renderer).Calls().empty());
}

TEST_F(RendererTest, LightsWithoutRangeAreIgnored)
{
    Renderer* renderer = CreateRenderer();
    LightRecord light;
    light.type = LIGHT_SPOT;
    light.range = 0.0f;
    Recorder(renderer).TakeCalls();
    EXPECT_EQ(renderer->AddLight(light), ERROR_NONE);
    // A light with zero range is accepted with ERROR_NONE but takes no slot and sends nothing to
    // the backend.
    EXPECT_EQ(renderer->UsedLightSlots(), 0);
    EXPECT_TRUE(Recorder(renderer).Calls().empty());
}

TEST_F(RendererTest, QueuedObjectsKeepTheLightsTheyWereSubmittedWith)
{
    Renderer* renderer = CreateRenderer();
    Geometry first(1), second(2);
    LightRecord red, blue;
    red.type = blue.type = LIGHT_POINT;
    red.range = blue.range = 5.0f;
    red.color = VECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
    blue.color = VECTOR4(0.0f, 0.0f, 1.0f, 1.0f);
    DrawingComponent::onDraw = [&](Renderer* r) {
        // Each frame rebuilds the lights: the environment light first, then one point light per
        // object, so each point light is sent at slot 1.
        r->ClearLights();
        r->AddEnvironmentLight(LightRecord());
        r->ClearObjectLights();
        r->AddLight(red);
        r->Submit(RENDERBUCKET_OPAQUE, first.info.get(), nullptr, 1.0f);
        r->ClearObjectLights();
        r->AddLight(blue);
        r->Submit(RENDERBUCKET_OPAQUE, second.info.get(), nullptr, 2.0f);
    };
    Recorder(renderer).TakeCalls();
    engine->Update(0.1f);
    std::vector<std::string> calls = Recorder(renderer).Calls();
    const auto drawFirst = std::find(calls.begin(), calls.end(), first.Draw());
    const auto drawSecond = std::find(calls.begin(), calls.end(), second.Draw());
    ASSERT_TRUE(drawFirst != calls.end() && drawSecond != calls.end());
    // Each entry's world transform follows its lights, which a backend may place with its own.
    const std::string world = "SetTransform(WORLD, translation 0 0 0)";
    // The two calls just before each draw show that the light saved with that entry is sent, not
    // the light current when the queue is drawn.
    EXPECT_EQ(std::vector<std::string>(drawFirst - 2, drawFirst),
              (std::vector<std::string>{"setPointLight(1, 0 0 0, 1 0 0 1, 5, 1)", world}));
    EXPECT_EQ(std::vector<std::string>(drawSecond - 2, drawSecond),
              (std::vector<std::string>{"setPointLight(1, 0 0 0, 0 0 1 1, 5, 1)", world}));
}

TEST_F(RendererTest, QueuedEntriesWithoutAMaterialKeepTheirRenderState)
{
    Renderer* renderer = CreateRenderer();
    Geometry noDepth(1), blended(2);
    DrawingComponent::onDraw = [&](Renderer* r) {
        // No material is passed, so each entry must keep the flags and blend modes current when it
        // was submitted.
        r->SetRenderFlags(RenderFlags::Z_READ);
        r->Submit(RENDERBUCKET_INTERFACE, noDepth.info.get(), nullptr, 0.0f);
        r->SetRenderFlags(RenderFlags::ALPHABLEND);
        r->SetBlendModes(BlendModes::SRCALPHA, BlendModes::INVSRCALPHA);
        r->Submit(RENDERBUCKET_INTERFACE, blended.info.get(), nullptr, 0.0f);
        // Set after both submissions, so these flags must not appear before either draw.
        r->SetRenderFlags(RenderFlags::LIGHTING);
    };
    Recorder(renderer).TakeCalls();
    engine->Update(0.1f);
    const std::vector<std::string> calls = Recorder(renderer).Calls();
    const auto first = std::find(calls.begin(), calls.end(), noDepth.Draw());
    const auto second = std::find(calls.begin(), calls.end(), blended.Draw());
    ASSERT_TRUE(first != calls.end() && second != calls.end());
    const std::string world = "SetTransform(WORLD, translation 0 0 0)";
    EXPECT_EQ(std::vector<std::string>(first - 4, first),
              (std::vector<std::string>{"setRenderFlag(0x01, 0)", "setRenderFlag(0x02, 1)", "setBlendModes(0, 0)",
                                        world}));
    EXPECT_EQ(std::vector<std::string>(second - 4, second),
              (std::vector<std::string>{"setRenderFlag(0x02, 0)", "setRenderFlag(0x20, 1)", "setBlendModes(3, 5)",
                                        world}));
}

TEST_F(RendererTest, ViewportAndScreenCoordinates)
{
    Renderer* renderer = CreateRenderer();
    // For 800x600 the matrix scales x by 400 and y by -300 (y grows downward on screen) and moves
    // the origin to the centre, (400, 300).
    renderer->SetViewport(800, 600);
    const MATRIX44& viewport = renderer->ViewportMatrix();
    EXPECT_EQ(viewport.m[0][0], 400.0f);
    EXPECT_EQ(viewport.m[1][1], -300.0f);
    EXPECT_EQ(viewport.m[3][0], 400.0f);
    EXPECT_EQ(viewport.m[3][1], 300.0f);
    MATRIX44 projection = MATRIX44_IDENTITY;
    // With w equal to z, a point's screen position is its x/z and y/z mapped through the viewport.
    projection.m[2][3] = 1.0f;  // w = z
    projection.m[3][3] = 0.0f;
    renderer->SetTransform(TRANSFORM_PROJECTION, projection);
    struct Case {
        VECTOR3 point;
        float x, y;
    };
    // (0, 0, 2) maps to the centre. (2, 2, 2) gives 1 and 1, so x = 400 + 400 = 800 and y = 300 -
    // 300 = 0. (-1, -0.5, 1) gives x = 400 - 400 = 0 and y = 300 + 150 = 450.
    for (const Case& c : {Case{{0.0f, 0.0f, 2.0f}, 400.0f, 300.0f}, Case{{2.0f, 2.0f, 2.0f}, 800.0f, 0.0f},
                          Case{{-1.0f, -0.5f, 1.0f}, 0.0f, 450.0f}}) {
        VECTOR4 out;
        renderer->GetScreenCoordinates(c.point, out);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.y, c.y);
        EXPECT_FLOAT_EQ(out.w, 1.0f);
    }
    MATRIX44 view;
    renderer->GetTransform(TRANSFORM_VIEW, view);
    EXPECT_EQ(view.m[0][0], 1.0f);
}

TEST_F(RendererTest, VertexColoursAreClampedBeforePacking)
{
    Renderer* renderer = CreateRenderer();
    // Components are clamped to 0..1 before scaling: 2.0 becomes 0xFF, -1.0 becomes 0x00 and 0.5
    // becomes 0x7F.
    EXPECT_EQ(renderer->ColorToVertexColor(2.0f, -1.0f, 0.5f, 1.0f), 0xFF7F00FFu);
    EXPECT_EQ(Renderer::ConvertColor(VECTOR4(0.0f, 1.5f, 0.0f, 0.0f)), 0x0000FF00u);
}

TEST_F(RendererTest, Draw3DLineDrawsAtOnceWithDepthAndNoTexture)
{
    Renderer* renderer = CreateRenderer();
    Recorder(renderer).TakeCalls();
    renderer->Draw3DLine(VECTOR3(0.0f), VECTOR3(1.0f), VECTOR4(1.0f), 1);
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"draw", "SetTransform"}),
              (std::vector<std::string>{"SetTransform(WORLD, translation 0 0 0)", "drawDynamicPrimitives(1 from 0, pass 0)"}));
    // Drawing the line leaves depth read and write on in the cache.
    EXPECT_EQ(renderer->CachedRenderFlags(), RenderFlags::Z_READ | RenderFlags::Z_WRITE);
}

TEST_F(RendererTest, StaticPrimitiveInfosGetDeviceDataAgainAfterAReset)
{
    Renderer* renderer = CreateRenderer();
    Geometry kept(1), replaced(1);
    // SetStatic gives each info device data, and both are put in the list that a reset rebuilds.
    SetStatic(kept.info.get());
    SetStatic(replaced.info.get());
    ASSERT_NE(kept.info->deviceData, nullptr);
    // Destroying the info takes it out of the list, so the reset below makes device data for the
    // kept one only.
    replaced.info.reset();  // its owner goes away: it leaves the list
    replaced.vertices.reset();
    Recorder(renderer).TakeCalls();
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE);
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"CreateRendererPrimitiveInfo(static)"}).size(), 1u);
    renderer->Submit(RENDERBUCKET_IMMEDIATE, kept.info.get(), nullptr, 0.0f);
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"draw"}),
              (std::vector<std::string>{"drawStaticPrimitives(1 from 0, pass 0)"}));
    engine->RemoveComponent(RENDERER);
    // Removing the renderer takes back the device data of static infos that are still alive.
    EXPECT_EQ(kept.info->deviceData, nullptr);
}

TEST_F(RendererTest, ExtraPassesDrawAfterTheMaterial)
{
    Renderer* renderer = CreateRenderer();
    Material* material = Material::CreateMaterial();
    Run(*material, "M() { AddPass() { SetRenderProperty(LIGHTING, FALSE) } }");
    Geometry geometry(1);
    Recorder(renderer).TakeCalls();
    renderer->Submit(RENDERBUCKET_IMMEDIATE, geometry.info.get(), material, 0.0f);
    // The added pass turns lighting off before it draws, after the material's own pass 0.
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"draw", "setRenderFlag"}),
              (std::vector<std::string>{"drawDynamicPrimitives(1 from 0, pass 0)", "setRenderFlag(0x01, 0)",
                                        "drawDynamicPrimitives(1 from 0, pass 1)"}));
}

// A bare component that reports the CAMERA type, so the renderer's response to a camera being
// removed can be tested.
class CameraStandIn : public EngineComponent {
public:
    const char* ClassName() const override { return "Camera stand-in"; }
    EngineComponentType ComponentType() const override { return CAMERA; }
};

TEST_F(RendererTest, AHiddenCursorIsShownWhileTheEngineIsInactive)
{
    window->SetCursorVisible(0);
    window->calls.clear();
    engine->Activate(0);
    engine->Activate(1);
    // Deactivating shows the hidden cursor; activating hides it again, and the stored visibility
    // stays 0.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"ApplyCursorState(1)", "ApplyCursorState(0)"}));
    EXPECT_EQ(window->CursorVisible(), 0);
}

TEST_F(RendererTest, FollowsTheCameraAndTheFullscreenSwitch)
{
    Renderer* renderer = CreateRenderer();
    engine->SetComponentFactory(CAMERA, [](void*) -> EngineComponent* { return new CameraStandIn; });
    engine->CreateComponent(CAMERA, nullptr);
    MATRIX44 view = MATRIX44_IDENTITY;
    view.m[3][2] = 5.0f;
    renderer->SetTransform(TRANSFORM_VIEW, view);
    engine->RemoveComponent(CAMERA);
    EXPECT_NE(LogText().find("(renderer resetting view)\n"), std::string::npos);
    // Removing the camera resets the view, putting the translation of 5 back to 0.
    EXPECT_EQ(renderer->Transform(TRANSFORM_VIEW).m[3][2], 0.0f);

    Run(*renderer, "R() { ToggleFullscreen() }");
    EXPECT_EQ(DisplayDefaults::Get().fullscreen, 1);
    // ToggleFullscreen changes the defaults at once, but the renderer's settings change only at
    // its next Reset.
    EXPECT_EQ(renderer->GetDisplaySettings().fullscreen, 0);  // until the next reset
    Run(*renderer, "R() { Reset() }");
    EXPECT_EQ(renderer->GetDisplaySettings().fullscreen, 1);
    Recorder(renderer).TakeCalls();
    engine->Activate(0);
    engine->Activate(1);
    // In fullscreen, deactivating and activating again restores the display mode and then resets
    // the device.
    EXPECT_EQ(Only(Recorder(renderer).Calls(), {"restoreDisplayMode", "resetDevice"}),
              (std::vector<std::string>{"restoreDisplayMode()", "resetDevice()"}));
    // Puts the display defaults back so that later tests do not start in fullscreen.
    DisplayDefaults::Restore();
}

} // namespace
