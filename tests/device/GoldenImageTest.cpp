/*
 * Renders a fixed set of scenes with the software device and compares each frame byte for byte
 * with a stored PPM picture. Each scene function receives a fresh DeviceHarness, sets states,
 * textures and transforms on its device, and draws through DeviceHarness::Draw. Render builds the
 * harness with a given thread count, runs the scene and turns the presented frame into PPM bytes.
 * The test renders every scene on one, two and three threads and requires identical bytes. It then
 * either rewrites the picture, when VEK_UPDATE_GOLDEN is 1, or reads the stored picture and
 * compares it.
 */
#include "DeviceHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// Scenes drawn by the software device at 160 x 120, compared byte for byte with the pictures
// under tests/device/golden (binary PPM). Run with VEK_UPDATE_GOLDEN=1 (or
// tests/device/update-golden.sh) to rewrite them after a deliberate change, then look at them.

using namespace devicetest;

namespace {

// Must match the size written into the PPM header in Ppm.
constexpr std::uint32_t kWidth = 160, kHeight = 120;

std::string Ppm(const std::vector<std::uint32_t>& pixels)
{
    // The header is fixed at 160 x 120 and is correct only for frames of kWidth x kHeight.
    std::string bytes = "P6\n160 120\n255\n";
    for (const std::uint32_t pixel : pixels) {
        // Each pixel gives red from bits 16..23, green from 8..15 and blue from 0..7. The top byte
        // is not written.
        bytes.push_back(static_cast<char>((pixel >> 16) & 0xFFu));
        bytes.push_back(static_cast<char>((pixel >> 8) & 0xFFu));
        bytes.push_back(static_cast<char>(pixel & 0xFFu));
    }
    return bytes;
}

// Plain integer values, including float bits from BitsOf, go straight through. The template
// overload below casts enum values.
void Set(GraphicsDevice& device, RenderState state, std::uint32_t value)
{
    device.SetRenderState(state, value);
}
template <typename Enum>
void Set(GraphicsDevice& device, RenderState state, Enum value)
{
    device.SetRenderState(state, static_cast<std::uint32_t>(value));
}
template <typename Enum>
void SetStage(GraphicsDevice& device, std::uint32_t stage, TextureStageState state, Enum value)
{
    device.SetTextureStageState(stage, state, static_cast<std::uint32_t>(value));
}

// A camera five units back looking along +z with a 4:3 perspective.
void Camera(GraphicsDevice& device)
{
    // Row 3 holds the view translation: world z = -5 becomes camera z = 0, so the camera sits five
    // units behind the origin.
    MATRIX44 view(1.0f);
    view.m[3][2] = 5.0f;
    device.SetTransform(TransformState::View, view);
    // An x scale of 1.5 and a y scale of 2 give the 4:3 aspect, since 2 / 1.5 = 160 / 120. Depth
    // runs from camera z 0.5 to 50.
    device.SetTransform(TransformState::Projection, Perspective(1.5f, 2.0f, 0.5f, 50.0f));
}

// A grid of n x n quads over [-size, size]^2 in the plane y = height (facing up) or z = depth
// (facing the camera), with normals.
struct Grid {
    std::vector<NormalVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t triangles = 0;
};
// Vertices go row by row, n + 1 per row, with a running from -size to size and b from size down to
// -size. For a floor, b goes on z and the normal points up. Otherwise b goes on y and the normal
// (0, 0, -1) points back at the camera.
Grid Plane(int n, float size, bool floor, float offset)
{
    Grid grid;
    for (int row = 0; row <= n; ++row) {
        for (int column = 0; column <= n; ++column) {
            const float a = -size + 2.0f * size * static_cast<float>(column) / static_cast<float>(n);
            const float b = size - 2.0f * size * static_cast<float>(row) / static_cast<float>(n);
            if (floor) grid.vertices.push_back({a, offset, b, 0.0f, 1.0f, 0.0f});
            else grid.vertices.push_back({a, b, offset, 0.0f, 0.0f, -1.0f});
        }
    }
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // corner is the cell's top-left vertex and below is the vertex one row further on.
            // Each cell becomes two triangles, so a 16 x 16 grid has 289 vertices and 512
            // triangles, well inside 16-bit indices.
            const auto corner = static_cast<std::uint16_t>(row * (n + 1) + column);
            const auto below = static_cast<std::uint16_t>(corner + n + 1);
            grid.indices.insert(grid.indices.end(), {corner, static_cast<std::uint16_t>(corner + 1), below,
                                                     static_cast<std::uint16_t>(corner + 1),
                                                     static_cast<std::uint16_t>(below + 1), below});
            grid.triangles += 2;
        }
    }
    return grid;
}

std::vector<std::uint32_t> Checker(std::uint32_t size, std::uint32_t cell, std::uint32_t a, std::uint32_t b)
{
    // An odd (x / cell + y / cell) picks a. With cell 2, texels (0,0) and (2,2) get b while (2,0)
    // gets a.
    std::vector<std::uint32_t> texels;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) texels.push_back(((x / cell + y / cell) % 2) ? a : b);
    return texels;
}

std::vector<ScreenTexVertex> ScreenQuad(float x0, float y0, float x1, float y1, float u1, float v1, std::uint32_t color)
{
    // z 0.5 and rhw 1 give pre-transformed screen positions. u runs from 0 to u1 left to right and
    // v from 0 to v1 top to bottom, so values above 1 go through the stage's addressing mode.
    return {{x0, y0, 0.5f, 1.0f, color, 0.0f, 0.0f},
            {x1, y0, 0.5f, 1.0f, color, u1, 0.0f},
            {x1, y1, 0.5f, 1.0f, color, u1, v1},
            {x0, y1, 0.5f, 1.0f, color, 0.0f, v1}};
}
// Two triangles over the ScreenQuad corners, 0-1-2 and 0-2-3.
const std::vector<std::uint16_t> kQuad = {0, 1, 2, 0, 2, 3};

DeviceMaterial WhiteMaterial()
{
    DeviceMaterial material{};
    material.diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.power = 12.0f;
    return material;
}

void SceneClear(DeviceHarness& h)
{
    h.Device().Clear(7, 0x00336699u, 1.0f, 0);
}

void SceneSharedEdges(DeviceHarness& h)
{
    // A fan and a strip of vertex-coloured triangles, edges through pixel centres and corners.
    const std::vector<ScreenColorVertex> fan = {
        {40.5f, 60.0f, 0.5f, 1.0f, 0xFFFFFFFFu}, {10.0f, 10.0f, 0.5f, 1.0f, 0xFFFF0000u},
        {70.25f, 12.5f, 0.5f, 1.0f, 0xFF00FF00u}, {75.0f, 70.5f, 0.5f, 1.0f, 0xFF0000FFu},
        {38.0f, 112.0f, 0.5f, 1.0f, 0xFFFFFF00u}, {4.5f, 80.0f, 0.5f, 1.0f, 0xFF00FFFFu}};
    // Five triangles share vertex 0, each with the next pair of outer vertices; the last pair
    // closes back on vertex 1.
    h.Draw(PrimitiveType::TriangleList, kScreenColorLayout, fan, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}, 5);
    std::vector<ScreenColorVertex> strip;
    for (int i = 0; i < 8; ++i) {
        const float x = 85.0f + static_cast<float>(i) * 9.3f;
        // i * 32 reaches at most 224, so the shade fits one channel. Top vertices carry it in red,
        // and bottom vertices carry 255 - shade in blue.
        const auto shade = static_cast<std::uint32_t>(i * 32);
        strip.push_back({x, 15.0f + static_cast<float>(i % 3) * 4.0f, 0.5f, 1.0f, 0xFF000000u | (shade << 16) | 0x40u});
        strip.push_back({x + 4.0f, 100.0f - static_cast<float>(i % 2) * 7.5f, 0.5f, 1.0f, 0xFF00C000u | (255u - shade)});
    }
    // Culling is switched off because strip triangles alternate winding. The state stays off for
    // the lines drawn afterwards.
    h.Device().SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    // 16 strip vertices make 16 - 2 = 14 triangles.
    h.Draw(PrimitiveType::TriangleStrip, kScreenColorLayout, strip, Sequence(16), 14);
    // Lines along the bottom.
    const std::vector<ScreenColorVertex> lines = {{2.0f, 116.5f, 0.5f, 1.0f, 0xFFFFFFFFu},
                                                  {158.0f, 114.0f, 0.5f, 1.0f, 0xFFFF00FFu},
                                                  {150.5f, 2.5f, 0.5f, 1.0f, 0xFFFFFFFFu},
                                                  {157.5f, 60.0f, 0.5f, 1.0f, 0xFF00FFFFu}};
    h.Draw(PrimitiveType::LineList, kScreenColorLayout, lines, Sequence(4), 2);
}

void SceneTexturedMagnified(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    // A 4 x 4 checker that alternates every texel, stretched over about 72 x 100 pixels so each
    // texel is magnified.
    DeviceTexture* texture = h.Texture(4, 4, Checker(4, 1, 0xFFFF8000u, 0xFF2040FFu), false);
    device.SetTexture(0, texture);
    h.Draw(PrimitiveType::TriangleList, kScreenTexLayout, ScreenQuad(4, 10, 76, 110, 1, 1, 0xFFFFFFFFu), kQuad, 2);
    SetStage(device, 0, TextureStageState::MagFilter, TextureFilter::Linear);
    SetStage(device, 0, TextureStageState::AddressU, TextureAddress::Clamp);
    // u and v run to 1.5, so with U clamped the right third of the quad repeats the last texel
    // column, while V keeps the stage's addressing. The linear filter affects only this second
    // draw.
    h.Draw(PrimitiveType::TriangleList, kScreenTexLayout, ScreenQuad(84, 10, 156, 110, 1.5f, 1.5f, 0xFFFFC0C0u), kQuad, 2);
    device.SetTexture(0, nullptr);
    texture->Release();
}

void SceneTexturedMinified(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    Camera(device);
    // Lighting is off; these vertices carry only positions and texture coordinates.
    Set(device, RenderState::Lighting, 0);
    DeviceTexture* texture = h.Texture(64, 64, Checker(64, 2, 0xFFFFFFFFu, 0xFF000080u), true);
    device.SetTexture(0, texture);
    SetStage(device, 0, TextureStageState::MinFilter, TextureFilter::Linear);
    SetStage(device, 0, TextureStageState::MagFilter, TextureFilter::Linear);
    SetStage(device, 0, TextureStageState::MipFilter, TextureFilter::Linear);
    // A floor receding into the distance, texture repeated 8 times.
    struct TexturedVertex {
        float x, y, z, u, v;
    };
    // The floor runs from camera z 1 to 45 at y = -1.5, so the checker repeated 8 times is sampled
    // smaller and smaller with distance, through the mip chain with linear min, mag and mip
    // filters.
    const std::vector<TexturedVertex> floor = {
        {-6.0f, -1.5f, -4.0f, 0.0f, 0.0f}, {6.0f, -1.5f, -4.0f, 8.0f, 0.0f},
        {6.0f, -1.5f, 40.0f, 8.0f, 8.0f},  {-6.0f, -1.5f, 40.0f, 0.0f, 8.0f}};
    h.Draw(PrimitiveType::TriangleList, VertexLayout::XYZ | VertexLayout::TEX1, floor, {0, 3, 2, 0, 2, 1}, 2);
    SetStage(device, 0, TextureStageState::MipFilter, TextureFilter::Point);
    const std::vector<TexturedVertex> small = {{-1.0f, 0.2f, 3.0f, 0.0f, 0.0f}, {1.0f, 0.2f, 3.0f, 1.0f, 0.0f},
                                               {1.0f, 1.6f, 3.0f, 1.0f, 1.0f},  {-1.0f, 1.6f, 3.0f, 0.0f, 1.0f}};
    // With MipFilter back at Point, this quad at camera z 8 takes a single mip level per pixel
    // instead of blending two.
    h.Draw(PrimitiveType::TriangleList, VertexLayout::XYZ | VertexLayout::TEX1, small, {0, 3, 2, 0, 2, 1}, 2);
    device.SetTexture(0, nullptr);
    texture->Release();
}

void LitScene(DeviceHarness& h, const DeviceLight& light, bool specular)
{
    GraphicsDevice& device = h.Device();
    Camera(device);
    device.Clear(1, 0x00101010u, 1.0f, 0);
    device.SetMaterial(WhiteMaterial());
    Set(device, RenderState::Ambient, 0xFF202020u);
    // Only the directional and spot scenes turn specular highlights on.
    Set(device, RenderState::SpecularEnable, specular ? 1u : 0u);
    device.SetLight(0, light);
    device.LightEnable(0, true);
    // A 16 x 16 wall at z = 4 (camera z 9) faces the camera, and a 12 x 12 floor at y = -1.5 faces
    // up, so each light is seen on two orientations.
    const Grid wall = Plane(16, 3.0f, false, 4.0f);
    h.Draw(PrimitiveType::TriangleList, kNormalLayout, wall.vertices, wall.indices, wall.triangles);
    const Grid floor = Plane(12, 4.0f, true, -1.5f);
    h.Draw(PrimitiveType::TriangleList, kNormalLayout, floor.vertices, floor.indices, floor.triangles);
}

void SceneLitDirectional(DeviceHarness& h)
{
    DeviceLight light{};
    light.type = LightType::Directional;
    light.diffuse = {1.0f, 0.8f, 0.6f, 0.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 0.0f};
    // The light travels right, down and away from the camera, so it strikes both the up-facing
    // floor and the camera-facing wall from the front.
    light.direction = {0.4f, -0.6f, 0.7f};
    LitScene(h, light, true);
}

void SceneLitPoint(DeviceHarness& h)
{
    DeviceLight light{};
    light.type = LightType::Point;
    light.diffuse = {0.3f, 1.0f, 0.4f, 0.0f};
    // The light is at camera z 7.5 with a range of 6, so the wall at camera z 9 is at least 1.5
    // units away and is lit only where it lies within range.
    light.position = {-1.0f, 0.0f, 2.5f};
    light.range = 6.0f;
    light.attenuation1 = 1.0f / (6.0f * 0.075f);
    LitScene(h, light, false);
}

void SceneLitSpot(DeviceHarness& h)
{
    DeviceLight light{};
    light.type = LightType::Spot;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.specular = {0.5f, 0.5f, 1.0f, 0.0f};
    light.position = {0.5f, 1.5f, 0.0f};
    light.direction = {0.0f, -0.4f, 1.0f};
    light.range = 20.0f;
    light.falloff = 1.0f;
    light.attenuation1 = 1.0f / (20.0f * 0.075f);
    // The axis starts at y 1.5 and drops 0.4 per unit of z, so it meets the wall plane z = 4 at y
    // = 1.5 - 0.4 * 4 = -0.1.
    light.theta = 0.3f;
    light.phi = 0.6f;
    LitScene(h, light, true);
}

void SceneFog(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    Camera(device);
    Set(device, RenderState::Lighting, 0);
    Set(device, RenderState::FogEnable, 1);
    Set(device, RenderState::FogColor, 0xFF8090A0u);
    // FogStart and FogEnd are floats, passed as their bits through the integer render state.
    Set(device, RenderState::FogStart, BitsOf(4.0f));
    Set(device, RenderState::FogEnd, BitsOf(30.0f));
    // The left strip uses the table mode; the second pass turns it off and switches to the vertex
    // mode.
    Set(device, RenderState::FogTableMode, FogMode::Linear);
    // Culling is off for the strips, whose triangles alternate winding.
    Set(device, RenderState::CullMode, Cull::None);
    // Left half w-fog, right half vertex fog, on receding coloured strips crossing the near plane.
    for (int side = 0; side < 2; ++side) {
        if (side == 1) {
            Set(device, RenderState::FogTableMode, FogMode::None);
            Set(device, RenderState::FogVertexMode, FogMode::Linear);
        }
        std::vector<ColorVertex> strip;
        const float x0 = side == 0 ? -4.0f : 0.2f, x1 = side == 0 ? -0.2f : 4.0f;
        for (int i = 0; i <= 10; ++i) {
            // z runs from -5 to 35 in steps of 4, that is camera z 0 to 40. The first row lies
            // behind the 0.5 near plane and the last rows lie beyond camera z 30.
            const float z = -5.0f + static_cast<float>(i) * 4.0f;
            // Colours alternate per row of two vertices.
            const std::uint32_t color = (i % 2) ? 0xFFE02020u : 0xFF20E020u;
            strip.push_back({x0, -1.0f, z, color});
            strip.push_back({x1, -1.0f, z, color});
        }
        // 22 vertices make 20 strip triangles.
        h.Draw(PrimitiveType::TriangleStrip, kColorLayout, strip, Sequence(22), 20);
    }
}

void SceneBlending(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    device.Clear(1, 0x00204060u, 1.0f, 0);
    Set(device, RenderState::AlphaBlendEnable, 1);
    // Depth testing is off, so overlapping triangles blend in draw order whatever their depth.
    Set(device, RenderState::ZEnable, 0);
    struct Mode {
        Blend source, destination;
    };
    // Four source and destination pairs, one per column. Columns start 37 pixels apart but
    // triangles reach 50 pixels across, so each mode also blends over its neighbour's output.
    const Mode modes[] = {{Blend::SrcAlpha, Blend::InvSrcAlpha}, {Blend::One, Blend::One},
                          {Blend::DestColor, Blend::Zero}, {Blend::InvDestColor, Blend::SrcColor}};
    for (int i = 0; i < 4; ++i) {
        Set(device, RenderState::SrcBlend, modes[i].source);
        Set(device, RenderState::DestBlend, modes[i].destination);
        const float x = 8.0f + static_cast<float>(i) * 37.0f;
        // Each vertex has its own alpha in the top byte, so alpha varies across every triangle.
        const std::vector<ScreenColorVertex> triangles = {
            {x, 20.0f, 0.5f, 1.0f, 0x80FF0000u},  {x + 50.0f, 30.0f, 0.5f, 1.0f, 0x4000FF00u},
            {x + 10.0f, 100.0f, 0.5f, 1.0f, 0xC00000FFu}, {x + 5.0f, 60.0f, 0.5f, 1.0f, 0x60FFFF00u},
            {x + 40.0f, 50.0f, 0.5f, 1.0f, 0xA0FFFFFFu}, {x + 30.0f, 110.0f, 0.5f, 1.0f, 0x20FF00FFu}};
        h.Draw(PrimitiveType::TriangleList, kScreenColorLayout, triangles, Sequence(6), 2);
    }
}

void SceneStageModulation(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    DeviceTexture* base = h.Texture(16, 16, Checker(16, 4, 0xFFC08040u, 0xFF4080C0u), true);
    std::vector<std::uint32_t> light;
    // Red grows by 36 per column and green by 36 per row, reaching 252 at index 7; blue stays 255.
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) light.push_back(0xFF000000u | ((x * 36) << 16) | ((y * 36) << 8) | 0xFFu);
    DeviceTexture* lightmap = h.Texture(8, 8, light, false);
    device.SetTexture(0, base);
    device.SetTexture(1, lightmap);
    SetStage(device, 0, TextureStageState::MagFilter, TextureFilter::Linear);
    // Stage 1 is set to Modulate so the lightmap shades the result of stage 0.
    SetStage(device, 1, TextureStageState::ColorOp, TextureOp::Modulate);
    SetStage(device, 1, TextureStageState::MagFilter, TextureFilter::Linear);
    SetStage(device, 1, TextureStageState::AddressU, TextureAddress::Clamp);
    SetStage(device, 1, TextureStageState::AddressV, TextureAddress::Clamp);
    // Stage 0 coordinates run 0..3 by 0..2, so the checker repeats. Stage 1 runs 0..1 once over
    // the quad and is clamped at its edges.
    const std::vector<ScreenTex2Vertex> quad = {{10, 10, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 0},
                                                {150, 10, 0.5f, 1, 0xFFFFFFFFu, 3, 0, 1, 0},
                                                {150, 110, 0.5f, 1, 0xFFFFFFFFu, 3, 2, 1, 1},
                                                {10, 110, 0.5f, 1, 0xFFFFFFFFu, 0, 2, 0, 1}};
    h.Draw(PrimitiveType::TriangleList, kScreenTex2Layout, quad, kQuad, 2);
    device.SetTexture(0, nullptr);
    device.SetTexture(1, nullptr);
    base->Release();
    lightmap->Release();
}

void SceneStencil(DeviceHarness& h)
{
    GraphicsDevice& device = h.Device();
    device.Clear(7, 0x00000040u, 1.0f, 0);
    // Two overlapping triangles increment the stencil without changing the colour.
    Set(device, RenderState::StencilEnable, 1);
    // Always passes and Incr adds one per covering triangle, so the overlap ends with a stencil of
    // 2 and the rest of each triangle with 1.
    Set(device, RenderState::StencilFunc, CompareFunc::Always);
    Set(device, RenderState::StencilPass, StencilOp::Incr);
    Set(device, RenderState::AlphaBlendEnable, 1);
    // Zero times the source plus One times the destination leaves the colour buffer unchanged.
    Set(device, RenderState::SrcBlend, Blend::Zero);
    Set(device, RenderState::DestBlend, Blend::One);
    // With depth writes off, the triangles leave the cleared depth in place for the full-screen
    // quads drawn at the same z.
    Set(device, RenderState::ZWriteEnable, 0);
    const std::vector<ScreenColorVertex> shapes = {
        {20, 20, 0.5f, 1, 0xFFFFFFFFu}, {120, 30, 0.5f, 1, 0xFFFFFFFFu}, {50, 110, 0.5f, 1, 0xFFFFFFFFu},
        {60, 10, 0.5f, 1, 0xFFFFFFFFu}, {150, 90, 0.5f, 1, 0xFFFFFFFFu}, {30, 80, 0.5f, 1, 0xFFFFFFFFu}};
    h.Draw(PrimitiveType::TriangleList, kScreenColorLayout, shapes, Sequence(6), 2);
    // Pixels with stencil >= 1 turn yellow, those with stencil 2 then white.
    Set(device, RenderState::AlphaBlendEnable, 0);
    // Keep leaves the stencil counts unchanged for both later passes.
    Set(device, RenderState::StencilPass, StencilOp::Keep);
    Set(device, RenderState::StencilRef, 1u);
    Set(device, RenderState::StencilFunc, CompareFunc::LessEqual);
    const std::vector<ScreenColorVertex> screen = {{0, 0, 0.5f, 1, 0xFFFFFF00u}, {160, 0, 0.5f, 1, 0xFFFFFF00u},
                                                   {160, 120, 0.5f, 1, 0xFFFFFF00u}, {0, 120, 0.5f, 1, 0xFFFFFF00u}};
    h.Draw(PrimitiveType::TriangleList, kScreenColorLayout, screen, kQuad, 2);
    Set(device, RenderState::StencilRef, 2u);
    Set(device, RenderState::StencilFunc, CompareFunc::Equal);
    std::vector<ScreenColorVertex> white = screen;
    for (ScreenColorVertex& v : white) v.color = 0xFFFFFFFFu;
    h.Draw(PrimitiveType::TriangleList, kScreenColorLayout, white, kQuad, 2);
}

struct Scene {
    // name picks both the golden file and the test instance name, so it may hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(DeviceHarness&)> draw;
};

class GoldenImage : public testing::TestWithParam<Scene> {};

std::string Render(const Scene& scene, std::uint32_t threads)
{
    // The settings are installed before the harness is built and restored right after, so only
    // this device gets the thread count and later harnesses use the defaults.
    SoftwareAdapter::Settings settings = SoftwareAdapter::DefaultSettings();
    settings.threadCount = threads;
    SoftwareAdapter::SetSettingsForTesting(settings);
    DeviceHarness harness(kWidth, kHeight);
    SoftwareAdapter::SetSettingsForTesting(SoftwareAdapter::DefaultSettings());
    // A device that fails to create gives an empty string, which the test rejects before
    // comparing.
    if (!harness.Valid()) return std::string();
    scene.draw(harness);
    // Frame presents first, so the picture is the presented back buffer converted to PPM.
    return Ppm(harness.Frame());
}

TEST_P(GoldenImage, MatchesItsPictureByteForByte)
{
    const std::string picture = Render(GetParam(), 1);
    ASSERT_FALSE(picture.empty());
    // Bands of rows on two and three threads draw the same bytes.
    EXPECT_TRUE(Render(GetParam(), 2) == picture);
    EXPECT_TRUE(Render(GetParam(), 3) == picture);
    const std::string path = std::string(VEK_DEVICE_GOLDEN_DIR) + "/" + GetParam().name + ".ppm";
    const char* update = std::getenv("VEK_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the picture. The file is then written and the test skipped
    // without comparing.
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << picture;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path << " is missing (VEK_UPDATE_GOLDEN=1 writes it)";
    // Reads the whole file as bytes, header included, for an exact comparison.
    const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(golden == picture) << GetParam().name << " differs from " << path;
}

// The name generator reuses Scene::name, so each instance is named after its picture.
INSTANTIATE_TEST_SUITE_P(SoftwareDevice, GoldenImage,
                         testing::Values(Scene{"clear", SceneClear}, Scene{"shared_edges", SceneSharedEdges},
                                         Scene{"textured_magnified", SceneTexturedMagnified},
                                         Scene{"textured_minified", SceneTexturedMinified},
                                         Scene{"lit_directional", SceneLitDirectional},
                                         Scene{"lit_point", SceneLitPoint}, Scene{"lit_spot", SceneLitSpot},
                                         Scene{"fog", SceneFog}, Scene{"blending", SceneBlending},
                                         Scene{"stage_modulation", SceneStageModulation},
                                         Scene{"stencil", SceneStencil}),
                         [](const testing::TestParamInfo<Scene>& scene) { return std::string(scene.param.name); });

} // namespace
