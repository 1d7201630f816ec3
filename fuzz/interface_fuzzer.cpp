// Builds an interface from script text (a block run on the INTERFACE component), then plays
// frames of input made from the bytes after the first 0x01: cursor motion, mouse button 0 and
// key presses, with the console and the interface taking turns at the keyboard. Event
// scripts reset the interface, try to remove it, possess an object (which empties it), open
// the console and add widgets while events fire. After every frame the focused widget must
// be in the tree and every widget must be either in the tree or idle in its pool.
#include "core/ContentDirectoryStack.h"
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/InputManager.h"
#include "platform/Window.h"
#include "render/Console.h"
#include "render/Interface.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"

#include "../tests/platform/ScriptedInputReader.h"
#include "../tests/world/NullRenderBackend.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

class FuzzWindow final : public Window {
public:
    FuzzWindow() : Window(640, 480) {}
    const char* ClassName() const override { return "Fuzz window"; }
    void* NativeHandle() const override { return nullptr; }
    int EnterFullscreen(std::uint32_t, std::uint32_t) override { return 0; }
    void LeaveFullscreen(std::uint32_t, std::uint32_t) override {}
    void ApplyCursorState(int) override {}
};

const std::string& EventDirectory()
{
    static const std::string directory = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "vek_interface_fuzz";
        std::filesystem::create_directories(path);
        const char* const scripts[][2] = {
            {"reset.vek", "GetComponent(INTERFACE) { Reset() }"},
            {"remove.vek", "Engine() { RemoveComponent(INTERFACE) CreateComponent(INTERFACE) RemoveComponent(CONSOLE) }"},
            {"possess.vek", "GetComponent(WORLD) { AddObject(Object) { Possess() } }"},
            {"console.vek", "GetComponent(CONSOLE) { ToggleConsole() }"},
            {"input.vek", "GetComponent(INTERFACE) { TakeInputControl() }"},
            {"add.vek", "GetComponent(INTERFACE) { AddWidget(GRAPHIC) { name = \"w\"; takes_focus = TRUE; one_shot = TRUE;"
                        " SetRect(RECT(0.1, 0.1, 0.5, 0.5)) AddEvent(SETFOCUS, \"reset.vek\") } }"},
        };
        for (const auto& script : scripts) std::ofstream(path / script[0]) << script[1];
        return path.string();
    }();
    return directory;
}

std::size_t CountTree(const Widget& widget, const Widget* focused, bool& focusFound, std::size_t (&byType)[WIDGET_TYPE_COUNT])
{
    std::size_t count = 1;
    if (&widget == focused) focusFound = true;
    ++byType[widget.Type()];
    for (std::size_t index = 0; index < widget.ChildCount(); ++index)
        count += CountTree(*widget.Child(index), focused, focusFound, byType);
    return count;
}

void CheckInterface()
{
    auto* ui = static_cast<Interface*>(VekEngine::GetComponent(INTERFACE));
    if (ui == nullptr) return;
    std::size_t byType[WIDGET_TYPE_COUNT] = {};
    bool focusFound = false;
    CountTree(ui->Root(), ui->FocusedWidget(), focusFound, byType);
    Require(ui->FocusedWidget() == nullptr || focusFound);
    --byType[WIDGET_VIRTUAL];  // the root is no pool's
    for (int type = 0; type < WIDGET_TYPE_COUNT; ++type) {
        const auto kind = static_cast<WIDGET_TYPE>(type);
        Require(ui->Pools().Made(kind) == ui->Pools().Idle(kind) + byType[type]);
    }
    Require(ui->CloneWidget(nullptr, 0) == nullptr && ui->GetWidget(nullptr) == nullptr);
    if (Widget* named = ui->GetWidget("w")) {
        named->SetText(nullptr);
        ui->CloneWidget(named, 1);
    }
}

// One event from a byte: motion, a key press or release, or mouse button 0.
InputData EventOf(std::uint8_t byte)
{
    if (byte < 64) return InputData{INPUT_MOUSE_MOTION, VECTOR3((byte % 8) * 50.0f - 175.0f, (byte / 8) * 40.0f - 140.0f, 0.0f), 0};
    if (byte < 128) return InputData{byte - 64 + 13, VECTOR3_ZERO, INPUT_DOWN};
    if (byte < 192) return InputData{byte - 128 + 13, VECTOR3_ZERO, 0};
    return InputData{INPUT_MOUSE_BUTTON_0, VECTOR3_ZERO, (byte & 1) != 0 ? INPUT_DOWN : 0};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    const std::string events = EventDirectory();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\x01');
    const std::string script = input.substr(0, split);
    const std::string keys = split == std::string::npos ? std::string() : input.substr(split + 1);

    Vek::Log::SetLevel(Vek::LOG_LOW);
    ScriptedInputReader::Reset();
    InputManager::SetReaderFactory(&ScriptedInputReader::Create);
    Renderer::RegisterBackend("NULL", []() -> RenderBackend* { return new NullRenderBackend(); });
    VekEngine::CreateInstance();
    VekEngine* engine = VekEngine::Instance();
    engine->SetComponentFactory(WINDOW, [](void*) -> EngineComponent* { return new FuzzWindow(); });
    engine->SetContentDirectory(events.c_str());
    const std::string setup = "Engine() { CreateComponent(RENDERER, NULL) CreateComponent(INPUT)"
                              " CreateComponent(WORLD) { AllowObjectType(Object, 8) } CreateComponent(CONSOLE)"
                              " CreateComponent(INTERFACE) { " + script + " } }";
    engine->CreateComponent(WINDOW, nullptr);
    engine->ExecuteScript(setup.c_str());
    CheckInterface();

    constexpr std::size_t kEventsPerFrame = 4;
    for (std::size_t first = 0; first < keys.size() && first < 64; first += kEventsPerFrame) {
        std::vector<InputData> frame;
        for (std::size_t index = first; index < keys.size() && index < first + kEventsPerFrame; ++index)
            frame.push_back(EventOf(static_cast<std::uint8_t>(keys[index])));
        ScriptedInputReader::frames.push_back(frame);
        engine->Update(0.1f);
        CheckInterface();
    }
    engine->Update(0.1f);
    CheckInterface();
    VekEngine::DeleteInstance();
    ContentDirectoryStack::Clear();
    InputManager::SetReaderFactory(nullptr);
    return 0;
}
