#pragma once

#include "RendererFixture.h"
#include "platform/InputManager.h"
#include "platform/ScriptedInputReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Stands in the SOUNDMANAGER slot and writes down the name of every command it is given:
// event scripts written by WriteMark run GetComponent(SOUNDMANAGER) { mark() }.
class JournalComponent final : public EngineComponent {
public:
    const char* ClassName() const override { return "Journal"; }
    EngineComponentType ComponentType() const override { return SOUNDMANAGER; }
    static inline std::vector<std::string> marks;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override
    {
        marks.emplace_back(command->Name());
        return ERROR_NONE;
    }
};

// A renderer test with the scripted input reader, the journal and a content directory of
// its own for event scripts.
class ScreenComponentTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        JournalComponent::marks.clear();
        ScriptedInputReader::Reset();
        InputManager::SetReaderFactory(&ScriptedInputReader::Create);
        static int runs = 0;
        directory = std::filesystem::temp_directory_path() /
                    ("vek_screen_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::create_directories(directory);
        engine->SetContentDirectory(directory.string().c_str());
        engine->SetComponentFactory(SOUNDMANAGER, [](void*) -> EngineComponent* { return new JournalComponent; });
        renderer = CreateRenderer();
        ASSERT_NE(renderer, nullptr);
        input = static_cast<InputManager*>(engine->CreateComponent(INPUT, nullptr));
        ASSERT_NE(input, nullptr);
        engine->CreateComponent(SOUNDMANAGER, nullptr);
    }
    void TearDown() override
    {
        // The overlay's frame-rate accumulators are library-wide: a whole second leaves them
        // as a fresh process has them for the tests that follow.
        if (auto* present = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER))) present->RenderFrame(1.0f);
        RendererTest::TearDown();
        InputManager::SetReaderFactory(nullptr);
        std::filesystem::remove_all(directory);
    }

    // A script file in the content directory.
    void WriteScript(const std::string& name, const std::string& text) const
    {
        std::ofstream(directory / name) << text;
    }
    // name.vek marks the journal with mark.
    void WriteMark(const std::string& name, const std::string& mark) const
    {
        WriteScript(name + ".vek", "GetComponent(SOUNDMANAGER) { " + mark + "() }");
    }
    // Runs one frame of the engine with these input events.
    void Frame(std::vector<InputData> events = {}, float seconds = 0.0f)
    {
        ScriptedInputReader::frames.push_back(std::move(events));
        engine->Update(seconds);
    }
    static InputData Motion(float x, float y) { return InputData{INPUT_MOUSE_MOTION, VECTOR3(x, y, 0.0f), 0}; }

    std::filesystem::path directory;
    Renderer* renderer = nullptr;
    InputManager* input = nullptr;
};
