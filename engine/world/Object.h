#pragma once

#include "core/Container.h"
#include <vek/ErrorCode.h>
#include <vek/Export.h>
#include "core/LinkedList.h"
#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "script/BaseClass.h"
#include "script/BaseClassPtr.h"
#include "world/ObjectTypeInfo.h"

class CameraEffect;
class CommandTree;
class Interface;
class Renderer;
class SceneNode;
class ShadowManager;
class World;
struct InputData;
enum SHADOW_TYPE : int;

// Object flags. SetFlag takes one mask at a time.
constexpr unsigned long REQUIRES_UPDATE = 0x01;    // updated every frame, not only once
constexpr unsigned long VISIBLE = 0x02;            // has something to draw
constexpr unsigned long CAMERA_HOST = 0x04;        // hosts the camera: never drawn, nor its group
constexpr unsigned long LOCK_VIEW = 0x08;          // drawn with the view's translation removed
constexpr unsigned long REQUIRES_LIGHTING = 0x10;  // the world picks lights before it is drawn
constexpr unsigned long HAS_SHADOW = 0x20;         // casts a shadow
constexpr unsigned long COLLIDABLE = 0x40;         // takes part in line tests
constexpr unsigned long BACKGROUND = 0x80;         // drawn in the background bucket

// What a projectile's impact sees: terrain and water answer CLASSIFICATION_TERRAIN.
enum CLASSIFICATION : int {
    CLASSIFICATION_ANY = 0,
    CLASSIFICATION_TERRAIN = 1,
};

// A named script run on the object when the event of that name is raised.
struct ObjectEvent {
    char name[16] = {};             // cut to 15 characters
    CommandTree* script = nullptr;  // owned by the resource manager; null when loading failed
};

// Called at the start of every Update with the object and the frame time in seconds.
using UpdateFunction = void (*)(Object* object, float seconds);

// The base of everything that lives in a World. Objects come from their type's pool in the
// world's repository: the constructor only makes empty lists, Activate (re)initialises every
// field for a new life, and RemoveFromWorld hands the object back to the pool, which calls
// Cleanup and keeps it for reuse. An object in a world owns its scene node (through the
// scene graph); objects outside a world have no node, no pool entry and are never updated.
class Object : public BaseClass {
public:
    Object();
    ~Object() override;

    // --- Virtual operations, in slot order after BaseClass's -------------------------------
    const char* ClassName() const override;  // the name in GetTypeInfo()
    // Runs the update functions, ages the object, applies a pending transform, keeps the
    // node in its octree cell; removes the object when its lifetime has run out (strictly
    // past) or it was flagged for removal. Only for objects with a scene node.
    void Update(float seconds) override;
    // drawThisObject, with the view's translation removed while LOCK_VIEW is set.
    void Draw(Renderer* renderer) override;
    void ProcessInput(InputData* input) override;
    int BindInput(unsigned long id, const char* binding) override;
    // Empties the update and event lists, leaves the pool entry; then BaseClass::Cleanup.
    void Cleanup() override;

    virtual ObjectTypeInfo* GetTypeInfo();
    virtual CLASSIFICATION Classification() const;
    // Object has no update functions by name: invalid argument "AddUpdateFunction '%s'".
    virtual ERROR_CODE AddUpdateFunction(const char* name);
    // Starts a new life: world, container and creator may all be null (non-scene objects).
    // Derived classes call Object::Activate first, then set their own flags and properties.
    virtual void Activate(World* world, Container<Object*>* container, Object* creator);
    // Copies the source's state (not its position, node, scripts or update functions) when
    // both are of the same type; otherwise nothing.
    virtual void Clone(Object* source);
    virtual int IsGameObject() const;
    // Puts the object on the world's draw list once it has been updated, is VISIBLE and does
    // not host the camera.
    virtual void NeedsToBeDrawn();
    virtual void TakeCameraControl();
    virtual void TakeInputControl();
    // Takes the camera, then the input: the object becomes the one the player steers.
    void Possess();
    virtual void CreateShadow(ShadowManager* manager, SHADOW_TYPE type);
    virtual void UpdateInterfaceSpecific(Interface* interface);
    // 1 and the hit point in hit when the segment hits the object's own geometry.
    virtual int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit);
    virtual void TakeDamage(float amount, Object* source);
    virtual MATRIX44& GetViewMatrix();
    virtual void SetTransform(const MATRIX44& transform);
    virtual void SetPosition(const VECTOR3& position);
    // The camera's new effect when this object hosts the camera; otherwise null.
    virtual CameraEffect* AddCameraEffect();

    // --- Public operations -----------------------------------------------------------------
    // Sets (on) or clears the bits of one flag mask; REQUIRES_UPDATE and COLLIDABLE also
    // move the object in its pool and in its parent's collidable list.
    void SetFlag(unsigned long flag, int on);
    unsigned long GetFlags() const { return m_flags; }
    bool HasFlag(unsigned long flag) const { return (m_flags & flag) == flag; }
    // The object leaves the world at the end of its next Update.
    void FlagForRemoval();
    bool IsFlaggedForRemoval() const { return m_removalFlag != 0; }
    void SetCreator(Object* creator);
    Object* Creator() const { return m_creator.Ptr(); }
    // Detaches the scene node (when detachNode is set) and hands the pool entry back to the
    // repository; the object is cleaned up and waits in the pool for reuse.
    void RemoveFromWorld(int detachNode);
    // Appends an event; the script is loaded through the resource manager.
    void OnEvent(const char* event, const char* scriptFile);
    // Runs the first loaded script of the event of that exact name on this object.
    void EventOccured(const char* event);
    // Places the object on whatever the world's line test finds below (or above) the
    // position; position.y is the height above that ground.
    void SetGroundedPosition(const VECTOR3& position);
    // The object that a script last exposed with ExposeToCode, or null.
    static VEK_API Object* GetScriptObject();

    bool UpdatedOnce() const { return m_updatedOnce != 0; }
    float Age() const { return m_age; }
    float Lifetime() const { return m_lifetime; }
    float GetViewDistance() const { return m_viewDistance; }
    void SetViewDistance(float distance) { m_viewDistance = distance; }
    float RenderDistance() const { return m_renderDistance; }
    World* GetWorld() const { return m_world; }
    // The object's node: the group node that stands for it when it has child objects.
    SceneNode* GetSceneNode() const { return m_sceneNode; }
    // Set by the scene graph when it creates, groups or collapses the object's node.
    void SetSceneNode(SceneNode* node) { m_sceneNode = node; }
    Container<Object*>* PoolEntry() const { return m_container; }
    CommandTree* CameraScript() const { return m_cameraScript; }
    CommandTree* InputScript() const { return m_inputScript; }

    // The update pass that last updated this object; the repository's loop uses it so that
    // no object is updated twice in one pass.
    unsigned LastUpdatePass() const { return m_lastUpdatePass; }
    void SetLastUpdatePass(unsigned pass) { m_lastUpdatePass = pass; }
    // The index of the repository list the object lives in; -1 outside a repository.
    int PoolType() const { return m_poolType; }
    void SetPoolType(int type) { m_poolType = type; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    // Builds the node's local transform; Object sets the identity.
    virtual void setLocalTransform();
    // Submits the object's geometry; Object has none.
    virtual void drawThisObject(Renderer* renderer);
    // The render bucket: 0 with BACKGROUND, else 1.
    int renderBucketType() const;
    // Registers one update function; derived classes call it from AddUpdateFunction.
    void appendUpdateFunction(UpdateFunction function);
    // The next Update calls setLocalTransform.
    void setPendingLocalTransform() { m_needsLocalTransform = 1; }

private:
    ERROR_CODE executeWithoutValues(CommandTree* command, bool& handled);
    ERROR_CODE executeWithOneValue(CommandTree* command, bool& handled);
    ERROR_CODE executeWithTwoValues(CommandTree* command, bool& handled);
    ERROR_CODE setFlagCommand(CommandTree* command);
    ERROR_CODE addChildObject(CommandTree* command);
    void moveInPool(bool toFront);

    float m_viewDistance = 0.0f;
    unsigned long m_flags = 0;
    int m_updatedOnce = 0;
    ObjectPtr m_creator;
    LinkedList<UpdateFunction> m_updateFunctions;
    LinkedList<ObjectEvent> m_events;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;
    Container<Object*>* m_container = nullptr;  // the pool's entry, owned by the repository
    World* m_world = nullptr;
    SceneNode* m_sceneNode = nullptr;            // owned by the scene graph
    int m_needsLocalTransform = 0;
    CommandTree* m_cameraScript = nullptr;       // owned by the resource manager
    CommandTree* m_inputScript = nullptr;        // owned by the resource manager
    int m_removalFlag = 0;
    float m_renderDistance = kRenderDistanceUnset;
    unsigned m_lastUpdatePass = 0;
    int m_poolType = -1;

public:
    static constexpr float kRenderDistanceUnset = -1e38f;
};
