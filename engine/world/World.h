#pragma once

#include "core/LinkedList.h"
#include <vek/Vector3.h>
#include "render/Environment.h"
#include "script/EngineComponent.h"
#include "world/CollisionInfo.h"
#include "world/CollisionTestInfo.h"
#include "world/ObjectRepository.h"
#include "world/SceneNode.h"

class Object;
class Renderer;

// The WORLD component: the object repository with every live object, the scene graph's root,
// the environment, gravity, the world's age and the per-frame lists of objects to draw and
// of lights that may light them. Each frame Update ages and updates the objects, then Draw
// culls the scene against the camera and draws what is visible.
//
// The world owns its objects and scene nodes. Lists it hands to callers are built from a
// library-wide node pool, never from the world's own, so they stay valid after the world
// goes. Constructing a world registers the built-in object types (once per process);
// destroying it resets the type records it allowed.
class World final : public EngineComponent {
public:
    World();
    ~World() override;

    const char* ClassName() const override { return "World"; }
    EngineComponentType ComponentType() const override { return WORLD; }
    // Empties the frame's lists, updates the objects (with 0 s while paused), ages the world
    // and writes the library-wide world age; logs the age now and then.
    void Update(float seconds) override;
    // Collects the visible objects and draws them; nothing with a null renderer.
    void Draw(Renderer* renderer) override;
    // Deletes every idle pooled object.
    void Release() override;

    // A new object of an allowed type under parent's node (or the root), activated with
    // parent as its creator; null after reporting.
    Object* AddObject(int type, Object* parent);
    // A new object of source's type under the root, with source's state; null after reporting.
    Object* Clone(Object* source);
    // An activated object outside the world (no node, never updated); the caller owns it.
    Object* CreateNonSceneObject(int type, Object* creator);

    // out is emptied and filled; a list without a pool gets the library-wide object-list
    // pool. Both return the number of objects found. range is not used.
    unsigned GetObjectsInFrustum(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask, float range);
    unsigned GetObjectsInSphere(LinkedList<Object*>* out, unsigned long flagMask, unsigned long typeMask,
                                const VECTOR3& centre, float radius);
    // Possesses the object FindObjectOfType finds for typeName and value; nothing without one.
    void Possess(const char* typeName, VALUE* value);
    // The nearest hit of the segment in the scene; 1 and *out filled on a hit.
    int TestLine(const CollisionTestInfo& info, CollisionInfo* out);

    // Called by objects while the scene is traversed.
    void AddToDrawList(Object* object);
    void AddToLightList(Object* light);
    const LinkedList<Object*>& DrawList() const { return m_drawList; }
    const LinkedList<Object*>& LightList() const { return m_lightList; }

    // Picks, from this frame's lights, up to freeSlots (at most kMaxObjectLights) lights
    // that reach the object, nearest in relation to their radius first replaced last; writes
    // them to chosen in choice order and returns how many. Lights of radius 0 light nothing.
    int ChooseLights(Object* object, int freeSlots, Object** chosen) const;
    static constexpr int kMaxObjectLights = 4;

    ObjectRepository& Repository() { return m_repository; }
    SceneNode& Root() { return m_root; }
    const VECTOR3& Gravity() const { return m_gravity; }
    float WorldAge() const { return m_age; }
    bool IsPaused() const { return m_paused != 0; }
    // The environment: ambient light, fog and infinite lights.
    Environment* GetEnvironment() { return &m_environment; }

    // The WORLD component's age in seconds; 0 when there is no world.
    static float Age();
    // The WORLD component, or null.
    static World* Get();
    // The library-wide pool that lists of objects handed out by the world use.
    static ContainerPool<Object*>& ObjectListPool();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    ERROR_CODE executeWithoutValues(CommandTree* command, bool& handled);
    ERROR_CODE executeWithOneValue(CommandTree* command, bool& handled);
    ERROR_CODE executeWithTwoValues(CommandTree* command, bool& handled);
    ERROR_CODE executeWithMoreValues(CommandTree* command, bool& handled);
    ERROR_CODE allowObjectType(const char* name, int limit);
    ERROR_CODE addObjects(CommandTree* command);
    Object* attachAndActivate(Container<Object*>* entry, SceneNode* parentNode, Object* creator);
    void reportAge();
    void releaseLiveObjects();

    ObjectRepository m_repository;
    SceneNode m_root;
    Environment m_environment;
    VECTOR3 m_gravity{0.0f, 9.83f, 0.0f};
    float m_age = 0.0f;
    LinkedList<Object*> m_drawList;
    LinkedList<Object*> m_lightList;
    int m_paused = 0;
    float m_lastAgeReport = 0.0f;
};
