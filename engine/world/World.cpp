/*
 * Owns a world: its object repository, its scene graph root, its environment and the per-frame
 * draw and light lists. Objects enter through AddObject or Clone, which take a repository entry,
 * hang a new node under the root or a parent's node, and only then activate the object. Each
 * Update clears both lists, advances the environment, the objects and the world age, and logs the
 * age now and then. Draw fills the draw list by culling the graph against the camera, or from the
 * repository when there is no camera. It then applies the environment and draws each listed object
 * with lights chosen by ChooseLights. Script commands are dispatched by their value count, and
 * anything unhandled goes to EngineComponent.
 */
#include "world/World.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "core/WorldAge.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include "world/BuiltinObjectTypes.h"
#include "world/CameraComponent.h"
#include "world/Light.h"
#include "world/Object.h"
#include "world/ObjectScatter.h"
#include "world/ObjectTypeRegistry.h"
#include "world/RendererSceneDebugDrawer.h"

#include <cmath>
#include <cstring>

namespace {

bool IsKind(const VALUE* value, VALUE_KIND kind) { return value->kind == kind; }

// How often the age is reported, and at which level, for the log's current level.
struct AgeReport {
    float interval;
    Vek::LOG_LEVEL level;
};

// Higher log verbosity reports more often: HIGH reports every second, MEDIUM every 15 s, and any
// other level every 60 s.
AgeReport AgeReportFor(Vek::LOG_LEVEL current)
{
    switch (current) {
    case Vek::LOG_FORCED: return {60.0f, Vek::LOG_HIGH};
    case Vek::LOG_MEDIUM: return {15.0f, Vek::LOG_MEDIUM};
    case Vek::LOG_HIGH: return {1.0f, Vek::LOG_HIGH};
    default: return {60.0f, Vek::LOG_LOW};
    }
}

// Whole units of a non-negative time, saturated so that no float conversion overflows.
unsigned WholeUnits(float value)
{
    // The negated test also sends NaN to 0, along with zero and negatives.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return 4294967295u;
    return static_cast<unsigned>(value);
}

void EmptyForCaller(LinkedList<Object*>* out)
{
    out->Clear();
    // A caller's list without a pool gets the shared one, so the traversals can append to it.
    if (out->Pool() == nullptr) out->SetPool(&World::ObjectListPool());
}

} // namespace

ContainerPool<Object*>& World::ObjectListPool()
{
    // The pool is a function-local static, built on first use and shared by every world and by
    // callers' lists.
    static ContainerPool<Object*> pool("ObjectList");
    return pool;
}

World::World() : m_drawList(&ObjectListPool()), m_lightList(&ObjectListPool())
{
    RegisterBuiltinObjectTypes();
    m_root.MakeWorldRoot();
    addProperty("pause", &m_paused, PROPERTY_BOOL, sizeof m_paused);
    // The age is reset here and in the destructor, so a new world starts from 0.
    WorldAge::Set(0.0f);
}

World::~World()
{
    releaseLiveObjects();
    m_drawList.Clear();
    m_lightList.Clear();
    WorldAge::Set(0.0f);
}

void World::releaseLiveObjects()
{
    for (int type = 0; type < m_repository.TypeCount(); ++type) {
        // The loop re-reads the first live object each time, because RemoveFromWorld may unlink
        // other objects of this type too.
        while (Object* object = m_repository.FirstLive(type)) {
            Container<Object*>* entry = object->PoolEntry();
            object->RemoveFromWorld(1);
            // RemoveFromWorld(1) may already have released the entry. It is released here only
            // when the same object still heads the list with the same entry; without this, the
            // loop could return the same object forever.
            if (m_repository.FirstLive(type) == object && object->PoolEntry() == entry) m_repository.Release(entry);
        }
    }
}

World* World::Get() { return static_cast<World*>(EngineServices::GetComponent(WORLD)); }

float World::Age()
{
    const World* world = Get();
    return world != nullptr ? world->m_age : 0.0f;
}

void World::Release() { m_repository.Purge(); }

// --- Objects --------------------------------------------------------------------------------

Object* World::attachAndActivate(Container<Object*>* entry, SceneNode* parentNode, Object* creator)
{
    Object* object = entry->item;
    SceneNode* node = parentNode != nullptr ? parentNode->AddChild(NODE_OBJECT, object) : nullptr;
    // A null parentNode (a parent in another world) and a failed AddChild both end here. The entry
    // goes back to the repository before Activate, so the object is never activated without a
    // node.
    if (node == nullptr) {
        m_repository.Release(entry);
        BaseError(ERROR_FAILED, "could not add object to the scene graph");
        return nullptr;
    }
    object->Activate(this, entry, creator);
    return object;
}

Object* World::AddObject(int type, Object* parent)
{
    Container<Object*>* entry = m_repository.AddObject(type);
    if (entry == nullptr) return nullptr;
    // A parent outside this world has no node to hang the child under.
    SceneNode* parentNode = &m_root;
    // The parent also becomes the creator passed to Activate.
    if (parent != nullptr) parentNode = parent->GetWorld() == this ? parent->GetSceneNode() : nullptr;
    return attachAndActivate(entry, parentNode, parent);
}

Object* World::Clone(Object* source)
{
    if (source == nullptr) return nullptr;
    const int type = m_repository.IndexOf(source->GetTypeInfo());
    Container<Object*>* entry = m_repository.AddObject(type);
    if (entry == nullptr) return nullptr;
    // The clone always hangs under the root, not under the source's parent, and keeps the source's
    // creator. The state is copied only after activation.
    Object* clone = attachAndActivate(entry, &m_root, source->Creator());
    if (clone != nullptr) clone->Clone(source);
    return clone;
}

Object* World::CreateNonSceneObject(int type, Object* creator)
{
    Object* object = m_repository.CreateNonRepositoryObject(type);
    // The object is activated without a world or entry, so it has no scene node.
    if (object != nullptr) object->Activate(nullptr, nullptr, creator);
    return object;
}

unsigned World::GetObjectsInFrustum(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask,
                                    float /*range*/)
{
    EmptyForCaller(out);
    if (CameraComponent* camera = CameraComponent::Get()) {
        const int count = m_root.GetObjectsInFrustum(out, camera->GetFrustum(), flagMask, typeMask, FRUSTUM_INTERSECT);
        return static_cast<unsigned>(count);
    }
    // Without a camera, objects are collected from the repository by flags rather than from the
    // scene graph.
    return m_repository.CollectByFlags(out, flagMask);
}

unsigned World::GetObjectsInSphere(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask,
                                   const VECTOR3& centre, float radius)
{
    EmptyForCaller(out);
    return static_cast<unsigned>(m_root.GetObjectsInSphere(out, flagMask, typeMask, centre, radius, FRUSTUM_INTERSECT));
}

int World::TestLine(const CollisionTestInfo& info, CollisionInfo* out) { return m_root.TestLine(info, out); }

void World::AddToDrawList(Object* object) { m_drawList.Append()->item = object; }

void World::AddToLightList(Object* light) { m_lightList.Append()->item = light; }

// --- Frames ---------------------------------------------------------------------------------

void World::Update(float seconds)
{
    m_drawList.Clear();
    m_lightList.Clear();
    // Pausing feeds zero seconds, so the environment and objects are still updated each frame
    // while the age stands still.
    if (m_paused != 0) seconds = 0.0f;
    m_environment.Update(seconds);
    m_repository.Update(seconds, 0);
    m_age += seconds;
    WorldAge::Set(m_age);
    reportAge();
}

void World::reportAge()
{
    const AgeReport report = AgeReportFor(Vek::Log::Level());
    // The negated test also skips reporting when the difference is NaN.
    if (!(m_age - m_lastAgeReport > report.interval)) return;
    m_lastAgeReport = m_age;
    const unsigned minutes = WholeUnits(m_age * (1.0f / 60.0f));
    // For an age of 125.7 s: minutes = 2, and seconds = WholeUnits(125.7 - 120) = 5.
    const unsigned seconds = WholeUnits(m_age - static_cast<float>(minutes) * 60.0f);
    Vek::Log::Message(report.level, "...WORLD age: %u minutes, %u seconds\n", minutes, seconds);
}

void World::Draw(Renderer* renderer)
{
    if (renderer == nullptr) return;
    if (CameraComponent* camera = CameraComponent::Get()) {
        ProfileScope scope(3, "SceneTraversal");
        // With draw_scenegraph on, the traversal outlines the volumes with this renderer.
        RendererSceneDebugDrawer debugDrawer(renderer);
        // The drawer is installed only for the length of this scope, so debug outlines go to this
        // renderer during this traversal alone.
        ScopedSceneDebugDrawer installedDrawer(&debugDrawer);
        m_root.DrawTraversal(FRUSTUM_INTERSECT, camera->GetFrustum(), 1);
    } else {
        ProfileScope scope(2, "BFSceneTraversal");
        m_repository.CollectDrawList(0);
    }
    {
        ProfileScope scope(3, "SetEnvironment");
        // The environment is applied before any object is drawn.
        m_environment.Apply(renderer);
    }
    {
        ProfileScope scope(3, "DrawObjects");
        // Lights are selected per object, just before that object is drawn.
        for (Container<Object*>* node = m_drawList.First(); node != nullptr; node = node->next) {
            SelectObjectLights(node->item, renderer);
            node->item->Draw(renderer);
        }
    }
    renderer->AddStatistic(STAT_VISIBLE_OBJECTS, m_drawList.Count());
    renderer->AddStatistic(STAT_VISIBLE_LIGHTS, m_lightList.Count());
}

int World::ChooseLights(Object* object, int freeSlots, Object** chosen) const
{
    // The cap keeps writes within ratios; chosen must hold at least freeSlots entries.
    if (freeSlots > kMaxObjectLights) freeSlots = kMaxObjectLights;
    if (object == nullptr || object->GetSceneNode() == nullptr || freeSlots <= 0) return 0;
    SceneNode& node = *object->GetSceneNode();
    const VECTOR3 position = node.GetWorldPosition();
    const float objectRadius = node.GetBoundingVolume().Radius();

    float ratios[kMaxObjectLights] = {};
    int count = 0;
    for (Container<Object*>* entry = m_lightList.First(); entry != nullptr; entry = entry->next) {
        SceneNode* lightNode = entry->item->GetSceneNode();
        if (lightNode == nullptr) continue;
        const float lightRadius = lightNode->GetBoundingVolume().Radius();
        if (!(lightRadius > 0.0f)) continue;  // a light that reaches nothing
        // Gives the gap between the object's sphere and the light's position, in units of the
        // light's radius. At most 1 means the light reaches the object: distance 12, object radius
        // 4 and light radius 10 give 0.8.
        const float ratio = ((lightNode->GetWorldPosition() - position).Length() - objectRadius) / lightRadius;
        // The negated test also rejects NaN ratios.
        if (!(ratio <= 1.0f)) continue;
        if (count < freeSlots) {
            chosen[count] = entry->item;
            ratios[count] = ratio;
            ++count;
            continue;
        }
        // Once every slot is full, a nearer light replaces the farthest chosen one. The result is
        // in no particular order.
        int worst = 0;
        for (int i = 1; i < count; ++i) {
            if (ratios[i] > ratios[worst]) worst = i;
        }
        if (ratio < ratios[worst]) {
            chosen[worst] = entry->item;
            ratios[worst] = ratio;
        }
    }
    return count;
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE World::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment()) {
        bool handled = false;
        ERROR_CODE result = ERROR_NONE;
        switch (command->ValueCount()) {
        case 0: result = executeWithoutValues(command, handled); break;
        case 1: result = executeWithOneValue(command, handled); break;
        case 2: result = executeWithTwoValues(command, handled); break;
        default: result = executeWithMoreValues(command, handled); break;
        }
        // Unhandled commands, like assignments, fall through to EngineComponent.
        if (handled) return result;
    }
    return EngineComponent::executeCommandTree(command);
}

ERROR_CODE World::executeWithoutValues(CommandTree* command, bool& handled)
{
    handled = true;
    if (Is(command, "Pause")) {
        // Each Pause command toggles the flag.
        m_paused = m_paused != 0 ? 0 : 1;
    } else if (Is(command, "Environment")) {
        m_environment.ExecuteCommandTrees(command->Children());
    } else {
        handled = false;
    }
    return ERROR_NONE;
}

ERROR_CODE World::allowObjectType(const char* name, int limit)
{
    ObjectTypeInfo* type = ObjectTypeRegistry::Find(name);
    if (type == nullptr) return BaseError(ERROR_INVALID_ARGUMENT, "AllowObjectType '%s'", name);
    m_repository.AllowObjectType(type, limit);
    return ERROR_NONE;
}

ERROR_CODE World::executeWithOneValue(CommandTree* command, bool& handled)
{
    VALUE* value = command->Value(0);
    const bool isWord = IsKind(value, VALUE_IDENTIFIER);
    handled = true;
    if (Is(command, "AddObject") && isWord) {
        const int type = m_repository.GetObjectTypeFromName(value->text);
        // When AddObject fails, the block is skipped and no error is returned.
        if (Object* object = AddObject(type, nullptr)) object->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    // Any value kind is accepted here, unlike the identifier required by AddObject.
    if (Is(command, "GetObject")) {
        if (Object* object = m_repository.FindObject(value)) object->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    // The one-value form passes a limit of -1.
    if (Is(command, "AllowObjectType") && isWord) return allowObjectType(value->text, -1);
    handled = false;
    return ERROR_NONE;
}

void World::Possess(const char* typeName, VALUE* value)
{
    if (Object* object = m_repository.FindObjectOfType(typeName, value)) object->Possess();
}

ERROR_CODE World::executeWithTwoValues(CommandTree* command, bool& handled)
{
    VALUE* first = command->Value(0);
    VALUE* second = command->Value(1);
    handled = true;
    // All three forms need a type name first. GetObject and Possess look the second value up
    // within that type.
    if (IsKind(first, VALUE_IDENTIFIER)) {
        if (Is(command, "GetObject")) {
            if (Object* object = m_repository.FindObjectOfType(first->text, second))
                object->ExecuteCommandTrees(command->Children());
            return ERROR_NONE;
        }
        if (Is(command, "Possess")) {
            Possess(first->text, second);
            return ERROR_NONE;
        }
        if (Is(command, "AllowObjectType") && IsKind(second, VALUE_INT)) return allowObjectType(first->text, second->intValue);
    }
    handled = false;
    return ERROR_NONE;
}

namespace {

// The world's scatter: a grid over the rectangle of size.x by size.z about centre, every
// position at height size.y.
class WorldScatterLayout final : public ScatterLayout {
public:
    WorldScatterLayout(const VECTOR3& centre, const VECTOR3& size)
        : m_size(size), m_originX(centre.x - size.x / 2.0f), m_originZ(centre.z - size.z / 2.0f)
    {
    }

    VECTOR3 Position(int i, int j, int count, float jitterX, float jitterZ) const override
    {
        // With centre.x 0, size.x 100, count 4, i = 1 and no jitter: stepX = 25, and x = -50 + 25
        // + 12.5 = -12.5, which is the middle of the second column. Jitter shifts x back by that
        // fraction of a cell.
        const auto cells = static_cast<float>(count);
        const float stepX = m_size.x / cells;
        const float stepZ = m_size.z / cells;
        // The height is always size.y.
        return {m_originX + m_size.x * static_cast<float>(i) / cells + stepX / 2.0f - jitterX * stepX, m_size.y,
                m_originZ + m_size.z * static_cast<float>(j) / cells + stepZ / 2.0f - jitterZ * stepZ};
    }

private:
    VECTOR3 m_size;
    float m_originX;
    float m_originZ;
};

} // namespace

ERROR_CODE World::addObjects(CommandTree* command)
{
    // The values are the script, the image, the count, the centre and the size, in that order;
    // executeWithMoreValues has already checked their kinds.
    const WorldScatterLayout layout(command->Value(3)->vector.XYZ(), command->Value(4)->vector.XYZ());
    return ScatterObjects("AddObjects", command->Value(0)->text, command->Value(1)->text, command->Value(2)->intValue,
                          layout);
}

ERROR_CODE World::executeWithMoreValues(CommandTree* command, bool& handled)
{
    const int count = command->ValueCount();
    handled = true;
    if (count == 3 && Is(command, "BuildOctree")) {
        const VALUE* minimum = command->Value(0);
        const VALUE* maximum = command->Value(1);
        const VALUE* divisions = command->Value(2);
        if (IsKind(minimum, VALUE_VECTOR) && IsKind(maximum, VALUE_VECTOR) && IsKind(divisions, VALUE_VECTOR)) {
            // The division counts are passed as floats, and BuildOctree truncates them.
            return m_root.BuildOctree(minimum->vector.XYZ(), maximum->vector.XYZ(), divisions->vector.x,
                                      divisions->vector.y, divisions->vector.z);
        }
    }
    if (count == 5 && Is(command, "AddObjects")) {
        const VALUE* script = command->Value(0);
        const VALUE* image = command->Value(1);
        // The script and image may each be a string or an identifier.
        if ((IsKind(script, VALUE_STRING) || IsKind(script, VALUE_IDENTIFIER)) &&
            (IsKind(image, VALUE_STRING) || IsKind(image, VALUE_IDENTIFIER)) && IsKind(command->Value(2), VALUE_INT) &&
            IsKind(command->Value(3), VALUE_VECTOR) && IsKind(command->Value(4), VALUE_VECTOR))
            return addObjects(command);
    }
    // Wrong kinds or counts reach this point and leave the command to EngineComponent.
    handled = false;
    return ERROR_NONE;
}
