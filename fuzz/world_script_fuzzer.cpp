// Runs script text as a block on a fresh world that allows plain objects, water, entities and a
// probe type whose update functions remove, move, clone and add objects, then ticks a few frames
// and queries the scene. Reaches the removal paths of the update loop and the scene graph.
//
// Bytes after the first NUL are input events, four to an event (identifier, state, motion x,
// motion y), delivered to every live object between frames; the entity a script exposed with
// ExposeToCode gets a state machine that takes it out of the world once its drive, fed by
// the frame time, reaches the threshold the first event byte gives.
#include "core/Log.h"
#include "host/VekEngine.h"
#include "platform/InputData.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/CollisionInfo.h"
#include "world/CollisionTestInfo.h"
#include "world/Entity.h"
#include "world/Object.h"
#include "world/ObjectTypeRegistry.h"
#include "world/StateMachine.h"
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

// Idle until the drive "boredom" is active, then the entity is removed by its own machine.
class RemovingState : public State {
public:
    RemovingState(int index, Entity* entity) : m_index(index), m_entity(entity) {}
    int Index() const override { return m_index; }
    const char* Name() const override { return m_index == 0 ? "Idle" : "Remove"; }
    void Execute(float /*seconds*/) override
    {
        if (m_index == 1 && m_entity != nullptr && m_entity->PoolEntry() != nullptr) m_entity->RemoveFromWorld(1);
    }

private:
    int m_index;
    Entity* m_entity;
};

class RemovingMachine : public StateMachine {
public:
    RemovingMachine(Entity* entity, float threshold) : m_idle(0, entity), m_remove(1, entity)
    {
        m_states.push_back(&m_idle);
        m_states.push_back(&m_remove);
        m_drives.push_back({"boredom", 0.0f, threshold});
        m_idle.AddTransition({0, true, 1, 1.0f});
        m_current = 0;
    }

protected:
    void RefreshDrives() override { m_drives[0].value += 0.5f; }

private:
    RemovingState m_idle;
    RemovingState m_remove;
};

// Hands every live object of every type the events of one frame.
void DeliverEvents(World& world, const std::uint8_t* events, std::size_t count)
{
    for (std::size_t at = 0; at + 4 <= count; at += 4) {
        InputData input;
        input.id = static_cast<int>(events[at]) - 1;  // 0 stands for an unmapped key
        input.state = events[at + 1];
        input.motion = VECTOR3(static_cast<std::int8_t>(events[at + 2]), static_cast<std::int8_t>(events[at + 3]), 0.0f);
        for (int type = 0; type < world.Repository().TypeCount(); ++type) {
            for (Object* object = world.Repository().FirstLive(type); object != nullptr; object = NextInPool(object))
                object->ProcessInput(&input);
        }
    }
}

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
    RunOnWorld(*world, "AllowObjectType(Object, 64); AllowObjectType(Probe, 64); AllowObjectType(WaterObject, 8);"
                       " AllowObjectType(Entity, 16); AllowObjectType(Projectile, 16);");
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t scriptSize = end != nullptr ? static_cast<std::size_t>(end - data) : size;
    const std::uint8_t* events = end != nullptr ? end + 1 : nullptr;
    const std::size_t eventBytes = end != nullptr ? size - scriptSize - 1 : 0;
    RunOnWorld(*world, std::string(reinterpret_cast<const char*>(data), scriptSize));

    Entity* exposed = Entity::FromObject(Object::GetScriptObject());
    RemovingMachine machine(exposed, eventBytes > 0 ? events[0] / 10.0f : 1e30f);
    if (exposed != nullptr) exposed->SetAIStateMachine(&machine);

    static Renderer renderer(nullptr, new NullRenderBackend());
    for (int frame = 0; frame < 6; ++frame) {
        // Each frame takes its share of the events.
        const std::size_t share = eventBytes / 6 / 4 * 4;
        DeliverEvents(*world, events != nullptr ? events + frame * share : nullptr, frame == 5 ? eventBytes - 5 * share : share);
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
