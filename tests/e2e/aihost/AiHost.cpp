// A host program that gives an entity its own AI: it loads libVekEngine.so by path as any
// host does, sets up a world with an entity by script, loads its AI module (a machine
// derived from the engine's exported StateMachine), attaches the machine, configures it by
// script and ticks the engine. It prints the engine's log and the patrol's report and exits
// with 0 when the entity walked and let go of the machine once the module deleted it.
//
//     vek_ai_host LIBRARY MODULE

#include <vek/Engine.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using AttachFunction = int (*)();
using ReportFunction = void (*)(char* text, int capacity);
using DeleteFunction = int (*)();

constexpr const char* kWorldScript = "Engine() { CreateComponent(WORLD) { AllowObjectType(Entity);"
                                     " AddObject(Entity) { name = \"scout\"; ExposeToCode(); } } }";
constexpr const char* kMachineScript = "Engine() { GetComponent(WORLD) { GetObject(\"scout\") { AIStateMachine() {"
                                       " SetDriveThreshold(restless, 0.5);"
                                       " Transition(Rest, Walk, restless, TRUE);"
                                       " Transition(Walk, Rest, restless, FALSE); } } } }";
constexpr int kFrames = 30;
constexpr float kFrameTime = 0.1f;

void PrintLog(const char* text) { std::fputs(text, stdout); }

int Fail(const char* what)
{
    std::printf("vek_ai_host: %s\n", what);
    return 1;
}

template <typename Function>
Function Find(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

int Drive(Engine& engine, void* module)
{
    auto attach = Find<AttachFunction>(module, "PatrolAttach");
    auto report = Find<ReportFunction>(module, "PatrolReport");
    auto remove = Find<DeleteFunction>(module, "PatrolDelete");
    if (attach == nullptr || report == nullptr || remove == nullptr) return Fail("the module lacks its functions");
    if (engine.ExecuteScript(kWorldScript) != ERROR_NONE) return Fail("the world script failed");
    if (attach() != 1) return Fail("no entity to attach the machine to");
    if (engine.ExecuteScript(kMachineScript) != ERROR_NONE) return Fail("the machine script failed");
    for (int frame = 0; frame < kFrames; ++frame) engine.Update(kFrameTime);

    char text[512] = {};
    report(text, static_cast<int>(sizeof text));
    std::fputs(text, stdout);
    const std::string journey = text;
    if (journey.find("Rest -> Walk\nWalk -> Rest\n") == std::string::npos) return Fail("the patrol never turned back");
    if (remove() != 1) return Fail("the entity still holds the deleted machine");
    for (int frame = 0; frame < 3; ++frame) engine.Update(kFrameTime);
    std::puts("machine deleted, entity detached");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vek_ai_host LIBRARY MODULE\n", stderr);
        return 2;
    }
    // Global, so that the module finds the engine's exported classes.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return Fail(dlerror());
    auto getInstance = Find<GetVekInstanceFunction>(library, "GetVekInstance");
    Engine* engine = getInstance != nullptr ? getInstance() : nullptr;
    if (engine == nullptr) return Fail("no engine");
    engine->SetLogCallback(&PrintLog);

    void* module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const int result = Fail(dlerror());
        dlclose(library);
        return result;
    }
    const int result = Drive(*engine, module);
    engine->ExecuteScript("Engine() { RemoveComponent(WORLD); }");
    dlclose(module);
    dlclose(library);
    return result;
}
