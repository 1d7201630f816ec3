#pragma once

#include "XTestDisplay.h"
#include "render/DrawingComponent.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "render/DisplayDefaults.h"
#include "render/LightRecord.h"
#include "render/Material.h"
#include "render/OpenGLRenderer.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/ResourceManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine (static library) with its real X11 window component on a host window of a
// private Xvfb and the OPENGL renderer; the engine's log is collected.
class EngineOnXTest : public XDisplayTest {
protected:
    static constexpr unsigned kWidth = 64;
    static constexpr unsigned kHeight = 48;

    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped()) return;
        s_log.clear();
        DrawingComponent::onDraw = nullptr;
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback(&Collect);
        engine->SetComponentFactory(WORLD, [](void*) -> EngineComponent* { return new DrawingComponent; });
        engine->CreateComponent(WORLD, nullptr);
        hostWindow = display().CreateTopLevel(kWidth, kHeight);
    }

    void TearDown() override
    {
        if (engine == nullptr) return;
        DrawingComponent::onDraw = nullptr;
        VekEngine::DeleteInstance();
        ResourceManager::Cleanup();
        OpenGLRenderer::IgnoreMultitexture(false);
        DisplayDefaults::Restore();
        SetSeriousErrorsAreFatal(false);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        if (hostWindow != 0) display().Destroy(hostWindow);
    }

    static void* Handle(unsigned long window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    // The window component on the host window, told its size, and the OPENGL renderer.
    Renderer* OpenRenderer()
    {
        if (engine->CreateComponent(WINDOW, Handle(hostWindow)) == nullptr) return nullptr;
        engine->WindowResized(static_cast<int>(kWidth), static_cast<int>(kHeight));
        char name[] = "OPENGL";
        return static_cast<Renderer*>(engine->CreateComponent(RENDERER, name));
    }

    std::vector<std::uint32_t> Frame()
    {
        engine->Update(0.02f);
        return display().ReadPixels(hostWindow, kWidth, kHeight);
    }

    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, unsigned x, unsigned y)
    {
        return pixels.at(static_cast<std::size_t>(y) * kWidth + x);
    }

    static bool LogHas(const std::string& text) { return s_log.find(text) != std::string::npos; }
    static const std::string& LogText() { return s_log; }

    VekEngine* engine = nullptr;
    unsigned long hostWindow = 0;

private:
    static void Collect(const char* text) { s_log += text; }
    static inline std::string s_log;
};

// A solid w x h texture of 0xAARRGGBB colours given row by row (stored B, G, R, A).
inline std::unique_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint32_t>& colors, bool singleLevel)
{
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    for (std::uint32_t color : colors) {
        texture->pixels.push_back(static_cast<std::uint8_t>(color));
        texture->pixels.push_back(static_cast<std::uint8_t>(color >> 8));
        texture->pixels.push_back(static_cast<std::uint8_t>(color >> 16));
        texture->pixels.push_back(static_cast<std::uint8_t>(color >> 24));
    }
    if (singleLevel) texture->SetMipmaps(0);
    return texture;
}

// Geometry in clip space (identity transforms): a quad from x0 to x1 over the full height,
// as a strip, at depth z, in a VERTEX3D2 array whose set 1 runs u from 0 to 1 across the
// quad and whose set 0 runs it the other way, so a draw that took the wrong set shows it.
struct Quad {
    Quad(float x0, float x1, float z = 0.5f)
    {
        CreateVertexArray(vertices, "VERTEX3D2", VertexFlags::POSITION);
        vertices->Allocate(4);
        const float xs[4] = {x0, x0, x1, x1};
        const float ys[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
        for (std::uint32_t i = 0; i < 4; ++i) {
            vertices->SetPosition(i, VECTOR3{xs[i], ys[i], z});
            vertices->SetNormal(i, VECTOR3{0.0f, 0.0f, -1.0f});
            vertices->SetTexCoord(i, 0, i < 2 ? 1.0f : 0.0f, ys[i] < 0.0f ? 1.0f : 0.0f);
            vertices->SetTexCoord(i, 1, i < 2 ? 0.0f : 1.0f, 0.5f);
        }
        info = CreateOwnedPrimitiveInfo();
        info->vertexArray = vertices.get();
        info->indices = indices;
        info->indexCount = 4;
        info->primitiveCount = 2;
        info->primitiveType = PRIMITIVE_TRIANGLESTRIP;
    }
    std::unique_ptr<VertexArray> vertices;
    std::uint16_t indices[4] = {0, 1, 2, 3};
    OwnedPrimitiveInfo info;
};
