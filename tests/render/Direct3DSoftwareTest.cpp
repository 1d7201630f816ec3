// The "DIRECT3D" backend end to end on the engine's software device: frames drawn through
// the renderer land in the device's back buffer, and resets find every object released.

#include "RendererFixture.h"

#include "assets/Texture.h"
#include "device/SoftwareDevice.h"
#include "render/Direct3DRenderer.h"
#include "render/VertexArray.h"

#include <memory>

namespace {

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

class Direct3DSoftwareTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Sizes the back buffer to 64 x 48 so that its length matches the y * kWidth + x stride
        // used by Pixel.
        window->WindowResized(kWidth, kHeight);
        CreateVertexArray(vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION);
        vertices->Allocate(3);
        // A right triangle with legs along x = 8 and y = 8. (16, 16) lies inside it, since 8/48 +
        // 8/32 is below 1, and (60, 44) lies right of x = 56, outside it.
        const float corners[3][2] = {{8.0f, 8.0f}, {56.0f, 8.0f}, {8.0f, 40.0f}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The array was made with SCREEN_POSITION, so transformed positions are set; w = 1.
            vertices->SetTransformedPosition(i, VECTOR4{corners[i][0], corners[i][1], 0.5f, 1.0f});
            // Without its top byte this is the 0xFF0000 that Pixel expects inside the triangle.
            vertices->SetColor(i, 0xFFFF0000u);
        }
        triangle = CreateOwnedPrimitiveInfo();
        triangle->vertexArray = vertices.get();
        // A member array, so the pointer stays valid for as long as the fixture lives.
        triangle->indices = indices;
        triangle->indexCount = 3;
        triangle->primitiveCount = 1;
    }
    void TearDown() override
    {
        // Released before the base fixture's TearDown runs.
        triangle.reset();
        RendererTest::TearDown();
    }

    // One frame with the triangle drawn unlit over a blue clear; the back buffer afterwards.
    std::vector<std::uint32_t> Frame(Renderer* renderer)
    {
        renderer->SetClearColor(VECTOR4{0.0f, 0.0f, 1.0f, 1.0f});
        renderer->SetClearScreen(1);
        DrawingComponent::onDraw = [this](Renderer* target) {
            // No render flags, so the triangle is drawn unlit with its vertex colour.
            target->SetRenderFlags(0);
            target->Submit(RENDERBUCKET_IMMEDIATE, triangle.get(), nullptr, 0.0f);
        };
        renderer->RenderFrame(0.0f);
        // Cleared right after the frame so that later frames and the engine's tear-down run no
        // callback that captures this fixture.
        DrawingComponent::onDraw = nullptr;
        // These casts hold only for the DIRECT3D backend on the software device.
        const auto* device = static_cast<const SoftwareDevice*>(
            static_cast<Direct3DRenderer*>(renderer->Backend())->Device());
        return device->BackBuffer();
    }
    static std::uint32_t Pixel(const std::vector<std::uint32_t>& frame, std::uint32_t x, std::uint32_t y)
    {
        // The top byte is masked off, so comparisons ignore alpha.
        return frame.at(static_cast<std::size_t>(y) * kWidth + x) & 0x00FFFFFFu;
    }

    std::unique_ptr<VertexArray> vertices;
    std::uint16_t indices[3] = {0, 1, 2};
    OwnedPrimitiveInfo triangle;
};

TEST_F(Direct3DSoftwareTest, DynamicAndStaticTrianglesDrawTheSamePixels)
{
    Renderer* renderer = CreateRenderer("DIRECT3D");
    ASSERT_NE(renderer, nullptr) << LogText();
    EXPECT_EQ(CountInLog("creating a software VP device...\n"), 1);
    EXPECT_EQ(CountInLog("Direct3DRenderer using w-fog...\n"), 1);
    const std::vector<std::uint32_t> dynamic = Frame(renderer);
    ASSERT_EQ(dynamic.size(), std::size_t{kWidth} * kHeight);
    EXPECT_EQ(Pixel(dynamic, 16, 16), 0xFF0000u);
    EXPECT_EQ(Pixel(dynamic, 60, 44), 0x0000FFu);

    // Moves the triangle into device data; the frame must still match the dynamic draw pixel for
    // pixel.
    SetStatic(triangle.get());
    ASSERT_NE(triangle->deviceData, nullptr);
    EXPECT_EQ(Frame(renderer), dynamic);
    EXPECT_EQ(CountInLog("FAILED"), 0) << LogText();
}

// The device refuses Reset while any object it made is alive.
TEST_F(Direct3DSoftwareTest, ResetRebuildsEverythingOnTheRealDevice)
{
    Renderer* renderer = CreateRenderer("DIRECT3D");
    ASSERT_NE(renderer, nullptr) << LogText();
    SetStatic(triangle.get());
    Texture texture(4, 4);
    ASSERT_EQ(renderer->CreateTexture(&texture), ERROR_NONE);
    const std::vector<std::uint32_t> before = Frame(renderer);
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE) << LogText();
    // A second reset passes only if everything rebuilt by the first one was released again.
    ASSERT_EQ(renderer->ResetDevice(), ERROR_NONE) << LogText();
    EXPECT_EQ(CountInLog("could not reset D3D device"), 0);
    // After both resets the static triangle and the texture must still draw the same frame.
    EXPECT_EQ(Frame(renderer), before);
}

} // namespace
