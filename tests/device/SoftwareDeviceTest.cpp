/*
 * Checks the software device's pixel results through DeviceHarness, which creates the device,
 * draws vertex and index arrays, and reads the back buffer back as 32-bit pixels. The cases cover
 * depth quantisation and stencil wrap for each format, and the refusal of draws that read outside
 * their buffers or happen outside a scene. They also cover lock bounds, Reset while objects are
 * alive, and how long a bound texture lives. Further cases check fill coverage on shared edges and
 * determinism with non-finite input. Most cases build a fresh harness, so render state set in one
 * does not carry into another.
 */
#include "DeviceHarness.h"

#include "device/RenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace devicetest;

namespace {

// Two triangles over [x0, x1) x [y0, y1), clockwise on screen, at depth z.
std::vector<ScreenColorVertex> Quad(float x0, float y0, float x1, float y1, float z, std::uint32_t color)
{
    // Every vertex has rhw 1. The corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), so kQuadIndices
    // splits the rectangle along its (x0,y0)–(x1,y1) diagonal.
    return {{x0, y0, z, 1.0f, color}, {x1, y0, z, 1.0f, color}, {x1, y1, z, 1.0f, color}, {x0, y1, z, 1.0f, color}};
}
const std::vector<std::uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};

// The quad spans the whole target, so every pixel centre is inside it.
int DrawQuad(DeviceHarness& harness, float z, std::uint32_t color)
{
    const auto width = static_cast<float>(harness.Width()), height = static_cast<float>(harness.Height());
    return harness.Draw(PrimitiveType::TriangleList, kScreenColorLayout, Quad(0, 0, width, height, z, color),
                        kQuadIndices, 2);
}

TEST(SoftwareDevice, BackBufferStartsBlackAndKeepsItsContentsAcrossPresent)
{
    DeviceHarness harness(8, 4);
    ASSERT_TRUE(harness.Valid());
    // 8 × 4 = 32 pixels. The X8 back buffer reads back with alpha 0xFF, which is why a clear with
    // 0x12345678 shows up as 0xFF345678.
    EXPECT_EQ(harness.Frame(), std::vector<std::uint32_t>(32, 0xFF000000u));
    harness.Device().Clear(1, 0x12345678u, 1.0f, 0);
    EXPECT_EQ(harness.Frame(), std::vector<std::uint32_t>(32, 0xFF345678u));
    // A second read must return the same pixels, showing the contents are not discarded after the
    // first.
    EXPECT_EQ(harness.Frame(), std::vector<std::uint32_t>(32, 0xFF345678u));
}

TEST(SoftwareDevice, DepthIsQuantisedToTheFormatsBits)
{
    struct Case {
        DeviceFormat format;
        double z;
        std::uint32_t stored;
    };
    // Each depth is z times the format's largest value, rounded half up, clamped at 0, and NaN
    // stores the largest value. For D16, 0.5 × 65535 = 32767.5 gives 32768. For D15S1, 0.5 × 32767
    // = 16383.5 gives 16384. For D24, 8388607.5 gives 8388608.
    const Case cases[] = {
        {DeviceFormat::D16, 0.5, 32768u},          {DeviceFormat::D15S1, 0.5, 16384u},
        {DeviceFormat::D24X8, 0.5, 8388608u},      {DeviceFormat::D24X4S4, 1.0, 16777215u},
        {DeviceFormat::D32, 0.5, 2147483648u},     {DeviceFormat::D32, 1.0, 4294967295u},
        {DeviceFormat::D16, -3.0, 0u},             {DeviceFormat::D16, std::nan(""), 65535u},
    };
    for (const Case& c : cases) {
        RenderTarget target;
        target.Allocate(1, 1, c.format);
        EXPECT_EQ(target.QuantiseDepth(c.z), c.stored) << static_cast<int>(c.format) << " " << c.z;
    }
    // On a device cleared to 0.5 (the rounding boundary of every format), a quad farther by
    // less than half a step of the format still passes LessEqual, and one farther by more does not.
    struct DrawCase {
        DeviceFormat format;
        float stepsOf16Bits;
        bool drawn;
    };
    // For D16 the cleared 0.5 stores 32768, and the quad at 0.4 steps lands at 32767.9, also
    // 32768, so it passes. At 1.2 steps it lands at 32768.7, which gives 32769 and fails. For
    // D24S8, 0.4 sixteen-bit steps are about 102 twenty-four-bit steps, so the quad is rejected.
    // For D15S1 a 16-bit step is about half a 15-bit step, so 0.4 stays equal and 2.4 moves by
    // one.
    const DrawCase draws[] = {{DeviceFormat::D16, 0.4f, true},   {DeviceFormat::D16, 1.2f, false},
                              {DeviceFormat::D24S8, 0.4f, false}, {DeviceFormat::D15S1, 0.4f, true},
                              {DeviceFormat::D15S1, 2.4f, false}};
    for (const DrawCase& c : draws) {
        DeviceHarness harness(4, 4, c.format);
        harness.Device().Clear(3, 0, 0.5f, 0);
        DrawQuad(harness, 0.5f + c.stepsOf16Bits / 65535.0f, 0xFFFFFFFFu);
        // Pixel 5 is (1,1), well inside the 4 × 4 target.
        EXPECT_EQ(harness.Frame()[5] == 0xFFFFFFFFu, c.drawn) << static_cast<int>(c.format) << " " << c.stepsOf16Bits;
    }
}

TEST(SoftwareDevice, StencilIncrementAndDecrementWrapWithinTheFormatsBits)
{
    struct Case {
        DeviceFormat format;
        std::uint32_t largest;
    };
    // The largest stencil values are 1, 15 and 255, matching 1, 4 and 8 stencil bits.
    for (const Case c : {Case{DeviceFormat::D15S1, 1u}, Case{DeviceFormat::D24X4S4, 15u}, Case{DeviceFormat::D24S8, 255u}}) {
        DeviceHarness harness(4, 4, c.format);
        GraphicsDevice& device = harness.Device();
        device.Clear(7, 0, 1.0f, 0);
        device.SetRenderState(RenderState::StencilEnable, 1);
        device.SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Decr));
        // Depth testing is switched off so that only the stencil decides which of the repeated
        // same-depth quads draw.
        device.SetRenderState(RenderState::ZEnable, 0);
        DrawQuad(harness, 0.5f, 0xFF000000u);  // 0 - 1 wraps to the largest value
        device.SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Keep));
        device.SetRenderState(RenderState::StencilFunc, static_cast<std::uint32_t>(CompareFunc::Equal));
        device.SetRenderState(RenderState::StencilRef, c.largest);
        DrawQuad(harness, 0.5f, 0xFF00FF00u);
        // The green quad draws only if the stencil equals the largest value, which proves the
        // decrement wrapped.
        EXPECT_EQ(harness.Frame()[0], 0xFF00FF00u) << c.largest;
        device.SetRenderState(RenderState::StencilFunc, static_cast<std::uint32_t>(CompareFunc::Always));
        device.SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Incr));
        DrawQuad(harness, 0.5f, 0xFF000000u);  // the largest + 1 wraps to 0
        device.SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Keep));
        device.SetRenderState(RenderState::StencilFunc, static_cast<std::uint32_t>(CompareFunc::Equal));
        device.SetRenderState(RenderState::StencilRef, 0);
        DrawQuad(harness, 0.5f, 0xFF0000FFu);
        EXPECT_EQ(harness.Frame()[0], 0xFF0000FFu) << c.largest;
    }
}

// Each bad draw must return INVALIDCALL and leave the whole frame black, so the bounds are checked
// before any pixel is written.
TEST(SoftwareDevice, ADrawReadingOutsideItsBuffersFailsAndDrawsNothing)
{
    const auto quad = Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu);
    struct Case {
        const char* name;
        std::vector<std::uint16_t> indices;
        std::uint32_t primitives, base, numVertices;
    };
    // Index 4 needs a fifth vertex where only four exist. Base 1 moves index 3 onto that missing
    // fifth vertex. numVertices 3 excludes index 3. Three list triangles need 9 indices, and a
    // three-triangle strip needs 5.
    const Case cases[] = {
        {"index past the vertices", {0, 1, 2, 0, 2, 4}, 2, 0, 0},
        {"base vertex pushes past", {0, 1, 2, 0, 2, 3}, 2, 1, 0},
        {"outside numVertices", {0, 1, 2, 0, 2, 3}, 2, 0, 3},
        {"more indices than the buffer", {0, 1, 2, 0, 2, 3}, 3, 0, 0},
        {"strip past the indices", {0, 1, 2, 3}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        DeviceHarness harness(4, 4);
        // The strip case is chosen by its name, so it is the only one drawn as a TriangleStrip.
        const PrimitiveType type = std::string(c.name).find("strip") != std::string::npos ? PrimitiveType::TriangleStrip
                                                                                         : PrimitiveType::TriangleList;
        EXPECT_EQ(harness.Draw(type, kScreenColorLayout, quad, c.indices, c.primitives, c.base, c.numVertices),
                  DEVICEERR_INVALIDCALL)
            << c.name;
        EXPECT_EQ(harness.Frame(), std::vector<std::uint32_t>(16, 0xFF000000u)) << c.name;
    }
    DeviceHarness harness(4, 4);
    EXPECT_EQ(harness.Draw(PrimitiveType::TriangleList, kScreenColorLayout, quad, kQuadIndices, 2), DEVICE_OK);
    EXPECT_EQ(harness.Frame(), std::vector<std::uint32_t>(16, 0xFFFFFFFFu));

    // minIndex and numVertices count from the base vertex, as draws from a ring's later slots do.
    auto shifted = quad;
    // Two copies of the first vertex are put in front, so the quad sits at 2–5. Base 2 with
    // numVertices 4 then reaches exactly those four.
    shifted.insert(shifted.begin(), 2, quad[0]);
    DeviceHarness based(4, 4);
    EXPECT_EQ(based.Draw(PrimitiveType::TriangleList, kScreenColorLayout, shifted, kQuadIndices, 2, 2, 4), DEVICE_OK);
    EXPECT_EQ(based.Frame(), std::vector<std::uint32_t>(16, 0xFFFFFFFFu));
}

TEST(SoftwareDevice, ResetFailsWhileAnObjectItMadeIsAlive)
{
    DeviceHarness harness(4, 4);
    GraphicsDevice& device = harness.Device();
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, DeviceFormat::A8R8G8B8, &texture), DEVICE_OK);
    DeviceSurface* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), DEVICE_OK);
    texture->Release();
    PresentParameters parameters;
    parameters.backBufferWidth = 6;
    parameters.backBufferHeight = 2;
    parameters.backBufferFormat = DeviceFormat::X8R8G8B8;
    parameters.autoDepthStencilFormat = DeviceFormat::D16;
    parameters.deviceWindow = harness.Surface();
    // The texture is already released, but the surface taken from its level keeps the device's
    // object alive, so Reset is refused until it goes.
    EXPECT_EQ(device.Reset(parameters), DEVICEERR_INVALIDCALL);  // the level surface is still held
    surface->Release();
    EXPECT_EQ(device.Reset(parameters), DEVICE_OK);
    // After the reset the back buffer is 6 × 2 = 12 pixels.
    EXPECT_EQ(harness.Frame().size(), 12u);
}

TEST(SoftwareDevice, LocksStayInsideTheBuffer)
{
    DeviceHarness harness(4, 4);
    DeviceVertexBuffer* buffer = nullptr;
    ASSERT_EQ(harness.Device().CreateVertexBuffer(64, 0, kScreenColorLayout, &buffer), DEVICE_OK);
    struct Case {
        std::uint32_t offset, size;
        int expected;
    };
    // The buffer is 64 bytes. A lock must start below 64, and with a non-zero size it must end at
    // or before 64. In the last case, 1 + 0xFFFFFFFF wraps to 0 in 32 bits, yet the lock is still
    // refused.
    const Case cases[] = {{0, 0, DEVICE_OK},  {0, 64, DEVICE_OK},  {60, 4, DEVICE_OK},
                          {60, 0, DEVICE_OK}, {60, 5, DEVICEERR_INVALIDCALL}, {64, 0, DEVICEERR_INVALIDCALL},
                          {1, 0xFFFFFFFFu, DEVICEERR_INVALIDCALL}};
    for (const Case& c : cases) {
        // data starts non-null, so a failed Lock is seen to write nullptr back into it.
        std::uint8_t* data = reinterpret_cast<std::uint8_t*>(&buffer);
        EXPECT_EQ(buffer->Lock(c.offset, c.size, &data, 0), c.expected) << c.offset << "+" << c.size;
        EXPECT_EQ(data != nullptr, c.expected == DEVICE_OK);
        if (data != nullptr) {
            data[0] = 1;
            EXPECT_EQ(buffer->Unlock(), DEVICE_OK);
        }
    }
    // Every successful lock in the loop was unlocked, so there is nothing left to unlock.
    EXPECT_EQ(buffer->Unlock(), DEVICEERR_INVALIDCALL);
    std::uint8_t* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), DEVICE_OK);
    // A buffer that is already locked cannot be locked again.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), DEVICEERR_INVALIDCALL);
    buffer->Release();
}

TEST(SoftwareDevice, ObjectsReleasedWhileBoundKeepTheirDataAndForeignOnesAreRefused)
{
    DeviceHarness harness(4, 4);
    GraphicsDevice& device = harness.Device();
    DeviceTexture* texture = harness.Texture(1, 1, {0xFF00FF00u}, false);
    ASSERT_EQ(device.SetTexture(0, texture), DEVICE_OK);
    // The stage's binding keeps the texture's data, so releasing the caller's reference does not
    // empty stage 0.
    texture->Release();  // the stage keeps drawing with its texels
    std::vector<ScreenTexVertex> quad;
    // Texture coordinates (0,0) on a 1 × 1 texture mean every pixel samples its single green
    // texel.
    for (const ScreenColorVertex& v : Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu)) quad.push_back({v.x, v.y, v.z, v.rhw, v.color, 0, 0});
    EXPECT_EQ(harness.Draw(PrimitiveType::TriangleList, kScreenTexLayout, quad, kQuadIndices, 2), DEVICE_OK);
    EXPECT_EQ(harness.Frame()[0], 0xFF00FF00u);

    DeviceHarness other(4, 4);
    DeviceTexture* foreign = other.Texture(1, 1, {0xFFFFFFFFu}, false);
    // A texture made by another device is refused, even at a different stage.
    EXPECT_EQ(device.SetTexture(1, foreign), DEVICEERR_INVALIDCALL);
    foreign->Release();
}

TEST(SoftwareDevice, DrawsOnlyInsideAScene)
{
    DeviceHarness harness(4, 4);
    GraphicsDevice& device = harness.Device();
    EXPECT_EQ(device.EndScene(), DEVICEERR_INVALIDCALL);
    EXPECT_EQ(device.BeginScene(), DEVICE_OK);
    EXPECT_EQ(device.BeginScene(), DEVICEERR_INVALIDCALL);
    EXPECT_EQ(device.EndScene(), DEVICE_OK);
    // Once the scene has ended, the draw is refused.
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), DEVICEERR_INVALIDCALL);
}

TEST(SoftwareDevice, AStageReadingAMissingTexturePassesItsInputThrough)
{
    DeviceHarness harness(4, 4);
    // Stage 1 adds a texture that was never bound. The expected pixel equals the vertex colour, so
    // the stage passes its input on unchanged.
    harness.Device().SetTextureStageState(1, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::Add));
    std::vector<ScreenTexVertex> quad;
    for (const ScreenColorVertex& v : Quad(0, 0, 4, 4, 0.5f, 0xFF204060u)) quad.push_back({v.x, v.y, v.z, v.rhw, v.color, 0, 0});
    harness.Draw(PrimitiveType::TriangleList, kScreenTexLayout, quad, kQuadIndices, 2);
    EXPECT_EQ(harness.Frame()[0], 0xFF204060u);
}

// A mesh of triangles sharing edges, each adding 1 to blue: every pixel whose centre lies in
// the mesh is drawn exactly once, and none outside.
TEST(SoftwareDevice, TrianglesSharingEdgesCoverEachPixelExactlyOnce)
{
    DeviceHarness harness(160, 120);
    GraphicsDevice& device = harness.Device();
    // With One/One blending each covering triangle adds its blue value of 1, so a pixel drawn
    // twice would read 2 and a gap would read 0.
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
    device.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::One));
    // Culling is off because the index loop winds one triangle of each pair the other way.
    device.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    const int columns = 11, rows = 9;
    const float left = 10.3f, top = 8.6f, right = 150.7f, bottom = 111.2f;
    std::vector<ScreenColorVertex> vertices;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            float x = left + (right - left) * static_cast<float>(column) / columns;
            float y = top + (bottom - top) * static_cast<float>(row) / rows;
            // Only interior vertices are jittered, by −1.8 to +1.9 in x and −1.7 to about +1.78 in
            // y. The outer ring stays on the rectangle, so the mesh's outline is exactly [left,
            // right] × [top, bottom].
            if (column > 0 && column < columns) x += static_cast<float>((row * 7 + column * 3) % 11) * 0.37f - 1.8f;
            if (row > 0 && row < rows) y += static_cast<float>((row * 5 + column * 11) % 13) * 0.29f - 1.7f;
            // Whole grid lines through pixel centres: vertical and horizontal shared edges
            // that pass exactly through centres.
            if (column == 3 || column == 7) x = std::floor(left + (right - left) * static_cast<float>(column) / columns) + 0.5f;
            // Row 4 falls at 8.6 + 102.6 × 4 / 9 = 54.2, so it snaps to 54.5. Column 3 likewise
            // snaps from about 48.59 to 48.5.
            if (row == 4) y = std::floor(top + (bottom - top) * static_cast<float>(row) / rows) + 0.5f;
            vertices.push_back({x, y, 0.5f, 1.0f, 0xFF000001u});
        }
    }
    std::vector<std::uint16_t> indices;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Vertices are laid out 12 per row, so the corner below is 12 further on; the largest
            // index is 119, which fits in uint16.
            const auto corner = static_cast<std::uint16_t>(row * (columns + 1) + column);
            const auto below = static_cast<std::uint16_t>(corner + columns + 1);
            // Alternate diagonals, and one triangle of each pair counter-clockwise.
            if ((row + column) % 2 == 0) {
                indices.insert(indices.end(), {corner, static_cast<std::uint16_t>(corner + 1), below});
                indices.insert(indices.end(), {static_cast<std::uint16_t>(corner + 1), below,
                                               static_cast<std::uint16_t>(below + 1)});
            } else {
                indices.insert(indices.end(), {corner, static_cast<std::uint16_t>(corner + 1),
                                               static_cast<std::uint16_t>(below + 1)});
                indices.insert(indices.end(), {corner, below, static_cast<std::uint16_t>(below + 1)});
            }
        }
    }
    ASSERT_EQ(harness.Draw(PrimitiveType::TriangleList, kScreenColorLayout, vertices, indices,
                           static_cast<std::uint32_t>(indices.size() / 3)),
              DEVICE_OK);
    const std::vector<std::uint32_t> frame = harness.Frame();
    for (std::uint32_t y = 0; y < 120; ++y) {
        for (std::uint32_t x = 0; x < 160; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            // None of the bounds 10.3, 150.7, 8.6 or 111.2 is a pixel centre, so strict or
            // inclusive comparison gives the same inside set.
            const bool inside = cx > left && cx < right && cy > top && cy < bottom;
            ASSERT_EQ(frame[y * 160 + x] & 0xFFu, inside ? 1u : 0u) << x << "," << y;
        }
    }
}

TEST(SoftwareDevice, NonFiniteVerticesDrawDeterministically)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 7 × 7 value pairs with two vertices each give 98 vertices per array, and 96 triangles index
    // both arrays.
    const float values[] = {nan, inf, -inf, 3.0e38f, -3.0e38f, 0.0f, 1.0f};
    auto render = [&]() {
        DeviceHarness harness(32, 32);
        GraphicsDevice& device = harness.Device();
        device.SetTransform(TransformState::Projection, Perspective(1.0f, 1.0f, 0.1f, 100.0f));
        device.SetRenderState(RenderState::Lighting, 0);
        device.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
        device.SetRenderState(RenderState::FogEnable, 1);
        device.SetRenderState(RenderState::FogTableMode, static_cast<std::uint32_t>(FogMode::Linear));
        // FogEnd takes the float's bit pattern, so NaN is passed as a raw 32-bit value.
        device.SetRenderState(RenderState::FogEnd, BitsOf(nan));
        std::vector<ColorVertex> world;
        std::vector<ScreenTexVertex> screen;
        for (const float a : values) {
            for (const float b : values) {
                world.push_back({a, b, 5.0f, 0xFF808080u});
                world.push_back({1.0f, a, b, 0xFF00FF00u});
                screen.push_back({a, 16.0f, b, 1.0f, 0xFFFF0000u, a, b});
                screen.push_back({20.0f, b, 0.5f, a, 0xFF0000FFu, b, a});
            }
        }
        std::vector<std::uint16_t> indices;
        for (std::uint16_t i = 0; i + 2u < world.size(); ++i) indices.insert(indices.end(), {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
        const auto count = static_cast<std::uint32_t>(indices.size() / 3);
        harness.Draw(PrimitiveType::TriangleList, kColorLayout, world, indices, count);
        // The triangle count is reused as the line count, and 96 lines need 192 of the 288
        // indices.
        harness.Draw(PrimitiveType::LineList, kColorLayout, world, indices, count);
        std::vector<std::uint32_t> texels(16, 0xFFFFFFFFu);
        DeviceTexture* texture = harness.Texture(4, 4, texels, true);
        device.SetTexture(0, texture);
        device.SetTextureStageState(0, TextureStageState::MipFilter, static_cast<std::uint32_t>(TextureFilter::Linear));
        device.SetTextureStageState(0, TextureStageState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Linear));
        harness.Draw(PrimitiveType::TriangleList, kScreenTexLayout, screen, indices, count);
        // A 96-triangle strip reads the first 98 indices.
        harness.Draw(PrimitiveType::TriangleStrip, kScreenTexLayout, screen, indices, count);
        // The stage is unbound before the texture is released, so the harness owns no live texture
        // when the frame is read.
        device.SetTexture(0, nullptr);
        texture->Release();
        return harness.Frame();
    };
    const std::vector<std::uint32_t> first = render();
    // Each call builds a new harness, so the two frames are compared from identical starting
    // states.
    EXPECT_EQ(render(), first);
    // Non-finite input must never leak into the alpha byte, which reads back as 0xFF for every
    // pixel.
    for (const std::uint32_t pixel : first) EXPECT_EQ(pixel >> 24, 0xFFu);
}

} // namespace
