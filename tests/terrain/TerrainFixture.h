#pragma once

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/Random.h"
#include "host/VekEngine.h"
#include "render/PrimitiveInfo.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"
#include "terrain/TerrainObject.h"
#include "world/NullRenderBackend.h"
#include "world/ObjectRepository.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

// The value of byte 0 of heightmap pixel (column, row), row 0 being memory row 0 as the
// engine reads it (the bottom row of the file).
using HeightFunction = std::function<std::uint8_t(std::uint32_t column, std::uint32_t row)>;

inline Texture MakeHeightmap(std::uint32_t width, std::uint32_t height, const HeightFunction& value)
{
    Texture picture(width, height);
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            const std::uint8_t v = value(column, row);
            std::uint8_t* pixel = &picture.pixels[(std::size_t{row} * width + column) * 4];
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = v;
        }
    }
    return picture;
}

// Counts the primitive infos in the resource manager's list as a renderer rebuilds them.
class PrimitiveInfoCounter {
public:
    int Listed()
    {
        m_backend->created = 0;
        ResourceManager::CreatePrimitiveInfos(&m_renderer);
        return m_backend->created;
    }

private:
    class CountingBackend : public NullRenderBackend {
    public:
        ERROR_CODE CreateRendererPrimitiveInfo(PrimitiveInfo*) override
        {
            ++created;
            return ERROR_NONE;
        }
        int created = 0;
    };

    CountingBackend* m_backend = new CountingBackend();  // owned by the renderer
    Renderer m_renderer{nullptr, m_backend};
};

// Everything logged, in order.
inline std::vector<std::string>& TerrainLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// A fresh engine with a world that allows terrains and plain objects, its content directory a
// scratch directory that the test writes pictures and scripts into.
class TerrainTest : public testing::Test {
protected:
    void SetUp() override
    {
        TerrainLog().clear();
        Vek::Log::SetLevel(Vek::LOG_LOW);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Random::Reset();
        directory = std::filesystem::temp_directory_path() /
                    ("vek_terrain_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { TerrainLog().emplace_back(text); });
        engine->SetContentDirectory(directory.c_str());
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(OnWorld("AllowObjectType(TerrainObject); AllowObjectType(Object);"), ERROR_NONE);
        TerrainLog().clear();
    }

    void TearDown() override
    {
        VekEngine::DeleteInstance();
        ResourceManager::PopContentDirectory();
        ResourceManager::Cleanup();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        std::filesystem::remove_all(directory);
    }

    // Writes the heightmap as a 24-bit BMP under name in the scratch directory.
    void WriteHeightmap(const std::string& name, std::uint32_t width, std::uint32_t height,
                        const HeightFunction& value) const
    {
        // The writer stores memory row 0 as the top row, which the reader puts last.
        Texture picture = MakeHeightmap(width, height, [&](std::uint32_t column, std::uint32_t row) {
            return value(column, height - 1 - row);
        });
        ASSERT_EQ(ImageFile::WriteBMP(picture, (directory / name).c_str()), ERROR_NONE);
    }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(directory / name) << text;
    }

    // Runs each command of text on target; the last error any of them returned.
    static ERROR_CODE Run(BaseClass* target, const std::string& text)
    {
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        ERROR_CODE result = ERROR_NONE;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next) {
            const ERROR_CODE code = target->ExecuteCommandTree(&node->item);
            if (code != ERROR_NONE) result = code;
        }
        return result;
    }

    ERROR_CODE OnWorld(const std::string& text) { return Run(world, text); }

    // A new terrain with the script's settings run on it.
    TerrainObject* AddTerrain(const std::string& settings = "")
    {
        const int type = world->Repository().GetObjectTypeFromName("TerrainObject");
        auto* terrain = static_cast<TerrainObject*>(world->AddObject(type, nullptr));
        if (terrain != nullptr && !settings.empty()) lastResult = Run(terrain, settings);
        return terrain;
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : TerrainLog()) {
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    static bool Logged(const std::string& text)
    {
        for (const std::string& line : TerrainLog()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    static VECTOR3 Position(const TerrainObject& terrain, std::uint32_t vertex)
    {
        const float* p = terrain.GetPrimitiveInfo()->vertexArray->GetPosition(vertex);
        return {p[0], p[1], p[2]};
    }

    unsigned LiveObjects()
    {
        return world->Repository().LiveCount(world->Repository().GetObjectTypeFromName("Object"));
    }

    std::filesystem::path directory;
    VekEngine* engine = nullptr;
    World* world = nullptr;
    ERROR_CODE lastResult = ERROR_NONE;
};
