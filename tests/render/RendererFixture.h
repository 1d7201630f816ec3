/*
 * Provides the RendererTest fixture: a fresh engine per test with a fake window, a drawing
 * component in the WORLD slot and two recording backends, one of which fails when it opens. Log
 * lines go through Collect into one static vector that SetUp clears. TearDown deletes the engine,
 * cleans up resources and restores error handling and the log level. Helpers create a renderer by
 * backend name, reach its RecordingBackend, search the log and run script text on an object. The
 * free Only filters recorded calls by prefix.
 */
#pragma once

#include "DrawingComponent.h"
#include "FakeWindow.h"
#include "RecordingBackend.h"
#include "core/Error.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// An engine with a fake window, the recording backend registered as "RECORDING" and a
// drawing component in the WORLD slot; the log is collected.
class RendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log vector is static and lives across tests, so lines from an earlier test are
        // dropped here.
        Log().clear();
        // onDraw is static; clearing it keeps a lambda from an earlier test, whose captured locals
        // are gone, from being called.
        DrawingComponent::onDraw = nullptr;
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback(&Collect);
        engine->SetComponentFactory(WINDOW, CreateFakeWindow);
        engine->SetComponentFactory(WORLD, [](void*) -> EngineComponent* { return new DrawingComponent; });
        Renderer::RegisterBackend("RECORDING", [](void) -> RenderBackend* { return new RecordingBackend; });
        Renderer::RegisterBackend("RECORDING_FAILING", [](void) -> RenderBackend* {
            auto* backend = new RecordingBackend;
            // Marking resetDevice as failing makes this backend fail while the renderer opens.
            backend->Fail("resetDevice");
            return backend;
        });
        window = static_cast<FakeWindow*>(engine->CreateComponent(WINDOW, nullptr));
        engine->CreateComponent(WORLD, nullptr);
    }

    void TearDown() override
    {
        DrawingComponent::onDraw = nullptr;
        VekEngine::DeleteInstance();
        ResourceManager::Cleanup();
        SetSeriousErrorsAreFatal(false);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
    }

    Renderer* CreateRenderer(const char* name = "recording")
    {
        char backendName[32];
        // The name is copied into a local char array, cut to 31 characters, and passed as the
        // component's creation argument.
        std::snprintf(backendName, sizeof backendName, "%s", name);
        return static_cast<Renderer*>(engine->CreateComponent(RENDERER, backendName));
    }
    static RecordingBackend& Recorder(Renderer* renderer)
    {
        // Assumes the renderer was made with one of the recording backends; the cast checks
        // nothing.
        return *static_cast<RecordingBackend*>(renderer->Backend());
    }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Collect(const char* text) { Log().emplace_back(text); }
    static std::string LogText()
    {
        std::string text;
        // Joins lines without separators; each collected line carries its own newline, which tests
        // include in the text they search for.
        for (const std::string& line : Log()) text += line;
        return text;
    }
    static int CountInLog(const std::string& piece)
    {
        int count = 0;
        // Counts lines that contain the piece, so two matches on one line count once.
        for (const std::string& line : Log()) count += line.find(piece) != std::string::npos ? 1 : 0;
        return count;
    }

    // Runs script text (one command with its block) on target.
    static ERROR_CODE Run(BaseClass& target, const char* text)
    {
        CommandTree tree;
        if (tree.Parse(text, static_cast<int>(std::strlen(text))) != ERROR_NONE) return ERROR_SYNTAX;
        // Only a parse failure is reported; results of the executed commands are not checked, so
        // the return value is ERROR_NONE once parsing succeeds.
        target.ExecuteCommandTrees(tree.Children());
        return ERROR_NONE;
    }

    VekEngine* engine = nullptr;
    FakeWindow* window = nullptr;
};

// Returns the calls of calls that start with one of the prefixes, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& calls, std::vector<std::string> prefixes)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls) {
        for (const std::string& prefix : prefixes) {
            if (call.rfind(prefix, 0) == 0) {
                kept.push_back(call);
                break;
            }
        }
    }
    return kept;
}
