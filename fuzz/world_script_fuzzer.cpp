// Runs script text as a block on a fresh world that allows plain objects, water and a probe
// type whose update functions remove, move, clone and add objects, then ticks a few frames and
// queries the scene. Reaches the removal paths of the update loop and the scene graph.
#include "core/Log.h"
#include "core/VekEngine.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/CollisionInfo.h"
#include "world/CollisionTestInfo.h"
#include "world/Object.h"
#include "world/ObjectTypeRegistry.h"
#include "world/World.h"

#include "../tests/world/NullRenderBackend.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

Object* NextInPool(Object* object)
{
    Container<Object*>* entry = object->PoolEntry();
    return entry != nullptr && entry->next != nullptr ? entry->next->item : nullptr;
}

class FuzzProbe : public Object {
public:
    static Object* Create() { return new FuzzProbe(); }
    ObjectTypeInfo* GetTypeInfo() override { return &s_type; }

    ERROR_CODE AddUpdateFunction(const char* name) override
    {
        struct Named {
            const char* name;
            UpdateFunction function;
        };
        static const Named kFunctions[] = {
            {"RemoveSelf", [](Object* o, float) { o->RemoveFromWorld(1); }},
            {"RemoveNext", [](Object* o, float) {
                 if (Object* next = NextInPool(o)) next->RemoveFromWorld(1);
             }},
            {"RemoveCreator", [](Object* o, float) {
                 if (Object* creator = o->Creator()) creator->RemoveFromWorld(1);
             }},
            {"PullNext", [](Object* o, float) {
                 if (Object* next = NextInPool(o)) next->SetFlag(REQUIRES_UPDATE, 1);
             }},
            {"PushSelf", [](Object* o, float) { o->SetFlag(REQUIRES_UPDATE, 0); }},
            {"CloneSelf", [](Object* o, float) { o->GetWorld()->Clone(o); }},
            {"AddChild", [](Object* o, float) { o->GetWorld()->AddObject(o->PoolType(), o); }},
            {"Collide", [](Object* o, float) { o->SetFlag(COLLIDABLE, 1); }},
        };
        for (const Named& named : kFunctions) {
            if (std::strcmp(name, named.name) == 0) {
                appendUpdateFunction(named.function);
                return ERROR_NONE;
            }
        }
        return Object::AddUpdateFunction(name);
    }

    static ObjectTypeInfo s_type;
};

ObjectTypeInfo FuzzProbe::s_type{"", &FuzzProbe::Create, nullptr, 0, 0};

void RunOnWorld(World& world, const std::string& text)
{
    const std::string wrapped = "This(){" + text + "}";
    CommandTree script;
    if (script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())) != ERROR_NONE) return;
    world.ExecuteCommandTree(&script);
}

void Query(World& world)
{
    LinkedList<Object*> found;
    world.GetObjectsInSphere(&found, 0, 0, VECTOR3(0.0f, 0.0f, 0.0f), 50.0f);
    world.GetObjectsInFrustum(&found, REQUIRES_UPDATE, 0, 0.0f);
    CollisionTestInfo test;
    test.start = VECTOR3(0.0f, 100.0f, 0.0f);
    test.end = VECTOR3(0.0f, -100.0f, 0.0f);
    CollisionInfo hit;
    world.TestLine(test, &hit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    static bool registered = false;
    if (!registered) ObjectTypeRegistry::Register("Probe", &FuzzProbe::s_type);
    registered = true;

    Vek::Log::SetLevel(Vek::LOG_FORCED);
    VekEngine::CreateInstance();
    VekEngine* engine = VekEngine::Instance();
    auto* world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
    Require(world != nullptr);
    RunOnWorld(*world, "AllowObjectType(Object, 64); AllowObjectType(Probe, 64); AllowObjectType(WaterObject, 8); AllowObjectType(Projectile, 16);");
    RunOnWorld(*world, std::string(reinterpret_cast<const char*>(data), size));

    static Renderer renderer(nullptr, new NullRenderBackend());
    for (int frame = 0; frame < 6; ++frame) {
        engine->Update(0.5f);
        world->Draw(&renderer);
        Query(*world);
        for (int type = 0; type < world->Repository().TypeCount(); ++type)
            Require(world->Repository().LiveCount(type) <= 64);
    }
    VekEngine::DeleteInstance();
    Require(World::ObjectListPool().HandedOut() == 0);
    return 0;
}
