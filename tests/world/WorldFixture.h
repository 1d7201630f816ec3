/*
 * Provides the shared journal, the Probe object type and the WorldTest fixture that the world
 * tests build on. The log callback and the Probe functions all append to one journal in the order
 * they run. Errors() and Updates() then filter that journal by line prefix. SetUp registers Probe
 * once per process, makes a fresh engine and WORLD component for each test, and clears the journal
 * after the world exists, so messages from creating it never reach a test's checks.
 */
#pragma once

#include "core/Error.h"
#include "core/Log.h"
#include "core/WorldAge.h"
#include "host/VekEngine.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/Object.h"
#include "world/ObjectTypeRegistry.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything logged, and every call the test objects record, in order.
inline std::vector<std::string>& Journal()
{
    // A function-local static, so every test in the process shares one journal; SetUp clears it,
    // and nothing else does unless a test calls clear() itself.
    static std::vector<std::string> journal;
    return journal;
}

// An object type for tests: update functions chosen by name record the object's label or
// remove and move other objects while the world updates.
class Probe : public Object {
public:
    static Object* Create() { return new Probe(); }
    ObjectTypeInfo* GetTypeInfo() override { return &s_probeType; }

    void Activate(World* world, Container<Object*>* container, Object* creator) override
    {
        // The label and victim are cleared on every activation, so an object taken again from a
        // pool carries nothing over from an earlier life.
        Object::Activate(world, container, creator);
        label[0] = '\0';
        victim = nullptr;
        // Exposes the 16-byte label buffer to scripts as a string property, bounded by the
        // buffer's size.
        addProperty("label", label, PROPERTY_STRING, sizeof label);
    }

    ERROR_CODE AddUpdateFunction(const char* name) override
    {
        struct Named {
            const char* name;
            UpdateFunction function;
        };
        // Built once; each entry is a lambda that captures nothing, so it can stand as a plain
        // UpdateFunction and reach its probe only through the object argument.
        static const Named kFunctions[] = {
            {"Record", [](Object* o, float) { Journal().push_back(std::string("update ") + Self(o).label); }},
            {"RemoveVictim", [](Object* o, float) {
                 if (Self(o).victim != nullptr) Self(o).victim->RemoveFromWorld(1);
             }},
            {"RemoveSelf", [](Object* o, float) { o->RemoveFromWorld(1); }},
            {"DropWorld", [](Object*, float) {
                 // Tries to remove and recreate the WORLD component from inside that world's own
                 // update; the DropWorld test expects both attempts to be refused with an error.
                 VekEngine::Instance()->ExecuteScript("Engine(){ RemoveComponent(WORLD); CreateComponent(WORLD); }");
             }},
            {"PullVictimForward", [](Object* o, float) {
                 // Setting REQUIRES_UPDATE moves the victim to the front of its pool, which the
                 // loop tests use to move the entry the loop would visit next.
                 if (Self(o).victim != nullptr) Self(o).victim->SetFlag(REQUIRES_UPDATE, 1);
             }},
        };
        // Matches the exact name by linear search; any other name is left to Object's own handling
        // and its result.
        for (const Named& named : kFunctions) {
            if (std::string(name) == named.name) {
                appendUpdateFunction(named.function);
                return ERROR_NONE;
            }
        }
        return Object::AddUpdateFunction(name);
    }

    void drawThisObject(Renderer* renderer) override
    {
        Journal().push_back(std::string("draw ") + label);
        // Records the view translation's x component at the moment of drawing, so the LOCK_VIEW
        // test can see whether that translation was removed for this object.
        if (renderer != nullptr) s_viewTranslationX = renderer->Transform(TRANSFORM_VIEW).m[3][0];
    }
    static inline float s_viewTranslationX = 0.0f;  // what the last drawn probe saw

    // A probe's geometry is its bounding volume.
    int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit) override
    {
        // Without a scene node there is no bounding volume, so nothing is hit and the result is 0.
        return GetSceneNode() != nullptr ? GetSceneNode()->ObjectNode()->GetBoundingVolume().LineHit(start, end, hit) : 0;
    }

    char label[16] = {};
    Object* victim = nullptr;  // the object the removing and moving functions act on
    static ObjectTypeInfo s_probeType;

private:
    // The cast is unchecked; it is used only inside the table's functions, which are appended only
    // to probes.
    static Probe& Self(Object* object) { return *static_cast<Probe*>(object); }
};

// The name is left empty here; the type is registered under "Probe" in SetUp.
inline ObjectTypeInfo Probe::s_probeType{"", &Probe::Create, nullptr, 0, 0};

// A fresh engine with a real world per test; the log goes to the journal with errors shown.
class WorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs for every test, but the registry must see Probe only once per process.
        static bool registered = false;
        if (!registered) ObjectTypeRegistry::Register("Probe", &Probe::s_probeType);
        registered = true;
        // This first clear drops lines left by an earlier test; the second one after world
        // creation drops the messages the new world logs while it is created.
        Journal().clear();
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        VekEngine::CreateInstance();
        engine = VekEngine::Instance();
        engine->SetLogCallback([](const char* text) { Journal().emplace_back(text); });
        world = static_cast<World*>(engine->CreateComponent(WORLD, nullptr));
        ASSERT_NE(world, nullptr);
        Journal().clear();
    }

    void TearDown() override
    {
        // The engine is deleted first, then the log sink, level and mask are reset so the next
        // test starts from the same state, even if this test changed the level.
        VekEngine::DeleteInstance();
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
    }

    // Runs script text as a block on the world.
    ERROR_CODE OnWorld(const std::string& text)
    {
        // The This(){...} wrapper makes the text one block addressed to the world; a parse failure
        // is reported together with the original text.
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        EXPECT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        return world->ExecuteCommandTree(&script);
    }

    Probe* AddProbe(const char* label, Object* parent = nullptr)
    {
        // AddObject returns null when the type is not allowed or its pool is full, and that null
        // is passed on to the caller.
        auto* probe = static_cast<Probe*>(world->AddObject(world->Repository().GetObjectTypeFromName("Probe"), parent));
        if (probe == nullptr) return nullptr;
        // Longer labels are cut to 15 characters plus the terminator.
        std::snprintf(probe->label, sizeof probe->label, "%s", label);
        // Every probe gets Record first, so each of its updates appears in Updates() before any
        // other function of that probe runs.
        probe->AddUpdateFunction("Record");
        return probe;
    }

    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : Journal()) {
            // rfind with position 0 matches only at the start of the line, so this is a prefix
            // test.
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    static std::vector<std::string> Updates()
    {
        std::vector<std::string> updates;
        for (const std::string& line : Journal()) {
            // Removes the 7 characters of "update ", leaving just the label.
            if (line.rfind("update ", 0) == 0) updates.push_back(line.substr(7));
        }
        return updates;
    }

    using Lines = std::vector<std::string>;
    VekEngine* engine = nullptr;
    World* world = nullptr;
};
