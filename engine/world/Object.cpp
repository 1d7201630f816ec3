/*
 * Implements the base world object. Activate resets its state, and Update runs its update
 * functions, then ages it, transforms it and removes it when due. NeedsToBeDrawn and Draw put it
 * on screen, and RemoveFromWorld gives its slot back to the world's repository. Update functions
 * and events live in lists drawn from two pools shared by every object. Whether an object wants
 * updates decides whether its slot sits in front of or behind the updating ones, so SetFlag,
 * FlagForRemoval and Update all move it. Script commands are dispatched by their value count.
 */
#include "world/Object.h"

#include "core/Error.h"
#include "core/TextBuffer.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "script/InputComponent.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>
#include "world/CameraComponent.h"
#include "world/InterfaceComponent.h"
#include "world/ObjectRepository.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <cstring>

namespace {

ContainerPool<UpdateFunction>& UpdateFunctionPool()
{
    // The pool is built on first use and shared by every object's update-function list.
    static ContainerPool<UpdateFunction> pool("UpdateFunction");
    return pool;
}

ContainerPool<ObjectEvent>& EventPool()
{
    static ContainerPool<ObjectEvent> pool("ObjectEvent");
    return pool;
}

// The object a script last exposed with ExposeToCode.
ObjectPtr& ScriptObject()
{
    // Scripts replace this pointer with ExposeToCode, and GetScriptObject reads it.
    static ObjectPtr object;
    return object;
}

struct NamedFlag {
    const char* name;
    unsigned long flag;
};

// The flags scripts may set; VISIBLE and CAMERA_HOST belong to the engine.
constexpr NamedFlag kScriptFlags[] = {
    {"LOCK_VIEW", LOCK_VIEW},   {"REQUIRES_UPDATE", REQUIRES_UPDATE}, {"REQUIRES_LIGHTING", REQUIRES_LIGHTING},
    {"HAS_SHADOW", HAS_SHADOW}, {"COLLIDABLE", COLLIDABLE},           {"BACKGROUND", BACKGROUND},
};

// Every flag Clone passes on; CAMERA_HOST stays with the camera's real host.
constexpr unsigned long kClonedFlags[] = {REQUIRES_UPDATE,   VISIBLE,    LOCK_VIEW, REQUIRES_LIGHTING,
                                          HAS_SHADOW,        COLLIDABLE, BACKGROUND};

// Line tests that look for the ground start this far above and end this far below.
constexpr float kGroundProbeHeight = 10000.0f;

} // namespace

ObjectTypeInfo Object::s_typeInfo{"Object", &Object::Create, &IdentifyNever, 0, 0};

Object* Object::Create() { return new Object(); }

// Both lists draw their nodes from the shared pools.
Object::Object() : m_updateFunctions(&UpdateFunctionPool()), m_events(&EventPool()) {}

Object::~Object()
{
    m_events.Clear();
    m_updateFunctions.Clear();
    m_creator.ClearPtr();
}

// --- Virtual operations ---------------------------------------------------------------------

const char* Object::ClassName() const { return const_cast<Object*>(this)->GetTypeInfo()->name; }

void Object::Update(float seconds)
{
    // RemoveFromWorld nulls m_container. A changed container after a function returns means the
    // object is gone, and nothing below may touch it.
    const Container<Object*>* entry = m_container;
    Container<UpdateFunction>* node = m_updateFunctions.First();
    while (node != nullptr) {
        // next is read before the call, so the walk never reads the node after the function has
        // run.
        Container<UpdateFunction>* next = node->next;
        node->item(this, seconds);
        if (m_container != entry) return;  // the function removed this object
        node = next;
    }
    m_age += seconds;
    // A lifetime of 0 means the object lives forever. With a lifetime of 2, an age of 1.99 plus a
    // step of 0.02 gives 2.01, and the object is removed.
    if (m_lifetime > 0.0f && m_age > m_lifetime) {
        RemoveFromWorld(1);
        return;
    }
    // This is set by Activate and cleared by SetTransform, so the identity transform is applied
    // only when no transform was set before the first update.
    if (m_needsLocalTransform != 0) {
        setLocalTransform();
        m_needsLocalTransform = 0;
    }
    if (m_sceneNode != nullptr) m_sceneNode->UpdateCell();
    if (m_updatedOnce == 0) {
        m_updatedOnce = 1;
        // Objects that do not want updates wait behind the updating ones, where the
        // update loop stops, once they have had their first update.
        if ((m_flags & REQUIRES_UPDATE) == 0) moveInPool(false);
    }
    // FlagForRemoval only sets the flag, so the removal itself happens here, after the rest of the
    // update.
    if (m_removalFlag != 0) RemoveFromWorld(1);
}

void Object::Draw(Renderer* renderer)
{
    if ((m_flags & LOCK_VIEW) == 0 || renderer == nullptr) {
        drawThisObject(renderer);
        return;
    }
    // Centred on the viewer: the view without its translation.
    MATRIX44 saved;
    renderer->GetTransform(TRANSFORM_VIEW, saved);
    MATRIX44 locked = saved;
    // Row 3 holds the translation, so zeroing it keeps only the view's rotation. The saved view is
    // restored after drawing.
    locked.m[3][0] = 0.0f;
    locked.m[3][1] = 0.0f;
    locked.m[3][2] = 0.0f;
    renderer->SetTransform(TRANSFORM_VIEW, locked);
    drawThisObject(renderer);
    renderer->SetTransform(TRANSFORM_VIEW, saved);
}

void Object::ProcessInput(InputData* /*input*/) {}

int Object::BindInput(unsigned long /*id*/, const char* /*binding*/) { return 0; }

void Object::Cleanup()
{
    m_updateFunctions.Clear();
    m_events.Clear();
    // With no container, the object no longer counts as being in the repository.
    m_container = nullptr;
    if (m_cameraScript != nullptr) {
        InterfaceComponent* interface = InterfaceComponent::Get();
        CameraComponent* camera = CameraComponent::Get();
        // Only an object with a camera script that is the current camera host cleans up the root
        // widget.
        if (interface != nullptr && camera != nullptr && camera->GetHost() == this) interface->CleanupRootWidget();
    }
    BaseClass::Cleanup();
}

ObjectTypeInfo* Object::GetTypeInfo() { return &s_typeInfo; }

CLASSIFICATION Object::Classification() const { return CLASSIFICATION_ANY; }

ERROR_CODE Object::AddUpdateFunction(const char* name)
{
    // Every name is reported as an invalid argument here.
    return BaseError(ERROR_INVALID_ARGUMENT, "AddUpdateFunction '%s'", name);
}

void Object::Activate(World* world, Container<Object*>* container, Object* creator)
{
    // Every field is reset, because an activated object may be holding state from an earlier use.
    m_creator.SetPtr(creator);
    m_world = world;
    m_container = container;
    m_age = 0.0f;
    m_updatedOnce = 0;
    m_lifetime = 0.0f;
    // Only REQUIRES_UPDATE is set, so a new object is not visible until VISIBLE is set.
    m_flags = REQUIRES_UPDATE;
    m_needsLocalTransform = 1;
    m_removalFlag = 0;
    m_cameraScript = nullptr;
    m_inputScript = nullptr;
    m_viewDistance = 0.0f;
    m_renderDistance = kRenderDistanceUnset;
    m_lastUpdatePass = 0;
    m_updateFunctions.Clear();
    m_events.Clear();
    // The property table is emptied before the base properties are added. Subclasses add theirs
    // after calling this.
    clearProperties();
    addProperty("lifetime", &m_lifetime, PROPERTY_FLOAT, sizeof m_lifetime);
    addProperty("render_distance", &m_renderDistance, PROPERTY_FLOAT, sizeof m_renderDistance);
}

void Object::Clone(Object* source)
{
    // A source of another type changes nothing, not even the flags.
    if (source == nullptr || source->GetTypeInfo() != GetTypeInfo()) return;
    // The clone gets its own first update even when the source has had one.
    m_updatedOnce = 0;
    m_removalFlag = source->m_removalFlag;
    m_lifetime = source->m_lifetime;
    m_age = source->m_age;
    // SetFlag is used, so the pool position and the node's collidability follow the copied flags.
    for (unsigned long flag : kClonedFlags) SetFlag(flag, (source->m_flags & flag) != 0 ? 1 : 0);
    m_creator.SetPtr(source->m_creator.Ptr());
    // The source's events are appended to the clone's existing ones. Update functions are not
    // copied.
    for (Container<ObjectEvent>* event = source->m_events.First(); event != nullptr; event = event->next)
        m_events.Append()->item = event->item;
}

int Object::IsGameObject() const { return 0; }

void Object::NeedsToBeDrawn()
{
    // An object is skipped before its first update, while invisible, or while it hosts the camera.
    if (m_updatedOnce == 0 || (m_flags & VISIBLE) == 0 || (m_flags & CAMERA_HOST) != 0) return;
    if (m_world == nullptr) return;
    m_world->AddToDrawList(this);
    // A set render distance replaces the view distance.
    if (m_renderDistance > kRenderDistanceUnset) m_viewDistance = m_renderDistance;
}

void Object::TakeCameraControl()
{
    if (InterfaceComponent* interface = InterfaceComponent::Get()) {
        interface->CleanupRootWidget();
        interface->SetFocusObject(this);
    }
    if (CameraComponent* camera = CameraComponent::Get()) {
        camera->SetHost(this);
        // The host is set before the script runs, so AddCameraEffect in the script finds this
        // object as host.
        if (m_cameraScript != nullptr) ExecuteCommandTree(m_cameraScript);
    }
}

void Object::TakeInputControl()
{
    if (InputComponent* input = InputComponent::Get()) {
        input->SetReceiver(this);
        if (m_inputScript != nullptr) ExecuteCommandTree(m_inputScript);
    }
}

void Object::CreateShadow(ShadowManager* /*manager*/, SHADOW_TYPE /*type*/) {}

void Object::UpdateInterfaceSpecific(Interface* /*interface*/) {}

int Object::TestLine(const VECTOR3& /*start*/, const VECTOR3& /*end*/, VECTOR3* /*hit*/) { return 0; }

void Object::TakeDamage(float /*amount*/, Object* /*source*/) {}

MATRIX44& Object::GetViewMatrix()
{
    static MATRIX44 identity = MATRIX44_IDENTITY;
    if (m_sceneNode == nullptr) {
        // The returned reference is writable, so the shared identity is reset on each call. This
        // drops any change an earlier caller made.
        identity = MATRIX44_IDENTITY;
        return identity;
    }
    return const_cast<MATRIX44&>(m_sceneNode->GetWorldTransform());
}

void Object::SetTransform(const MATRIX44& transform)
{
    if (m_sceneNode != nullptr) m_sceneNode->SetLocalTransform(transform);
    // Clearing this stops Update from overwriting the transform with the identity.
    m_needsLocalTransform = 0;
}

void Object::SetPosition(const VECTOR3& position)
{
    if (m_sceneNode != nullptr) m_sceneNode->SetLocalPosition(position);
}

CameraEffect* Object::AddCameraEffect()
{
    CameraComponent* camera = CameraComponent::Get();
    if (camera == nullptr || camera->GetHost() != this) return nullptr;
    return camera->AddCameraEffect();
}

void Object::setLocalTransform()
{
    if (m_sceneNode != nullptr) m_sceneNode->SetLocalTransform(MATRIX44_IDENTITY);
}

void Object::drawThisObject(Renderer* /*renderer*/) {}

// BACKGROUND objects go in bucket 0 and all others in bucket 1.
int Object::renderBucketType() const { return (m_flags & BACKGROUND) != 0 ? 0 : 1; }

void Object::appendUpdateFunction(UpdateFunction function) { m_updateFunctions.Append()->item = function; }

// --- Public operations ----------------------------------------------------------------------

void Object::moveInPool(bool toFront)
{
    // The front of the repository holds the updating objects, and the back is where the update
    // loop stops.
    if (m_world == nullptr || m_container == nullptr) return;
    if (toFront) m_world->Repository().MoveToFront(m_container);
    else m_world->Repository().MoveToBack(m_container);
}

void Object::SetFlag(unsigned long flag, int on)
{
    if (on != 0) m_flags |= flag;
    else m_flags &= ~flag;
    // A cleared REQUIRES_UPDATE moves the object behind the updating ones only after its
    // first update (Update does it then), so that it still gets that update.
    if ((flag & REQUIRES_UPDATE) != 0 && (on != 0 || m_updatedOnce != 0)) moveInPool(on != 0);
    // The node's collidability is set to on for every flag that includes COLLIDABLE.
    if ((flag & COLLIDABLE) != 0 && m_sceneNode != nullptr) m_sceneNode->SetCollidable(on);
}

void Object::FlagForRemoval()
{
    m_removalFlag = 1;
    // An object the update loop would skip is brought forward so that it is reached.
    if (m_updatedOnce != 0 && (m_flags & REQUIRES_UPDATE) == 0) moveInPool(true);
}

void Object::SetCreator(Object* creator) { m_creator.SetPtr(creator); }

void Object::RemoveFromWorld(int detachNode)
{
    SceneNode* node = m_sceneNode;
    // The node is detached from the object first, so nothing reached while releasing it finds it
    // still attached.
    m_sceneNode = nullptr;
    // Releasing the node removes the objects below it (each gets RemoveFromWorld(0)), but
    // never calls back into this object.
    if (detachNode != 0 && node != nullptr) node->RemoveFromParent();
    // Nulling the container afterwards is what Update checks to stop after a removing update
    // function.
    if (m_container != nullptr && m_world != nullptr) m_world->Repository().Release(m_container);
    m_container = nullptr;
}

void Object::OnEvent(const char* event, const char* scriptFile)
{
    ObjectEvent& added = m_events.Append()->item;
    CopyText(added.name, event);
    // The script starts null, so an event whose script fails to load is kept but never runs.
    added.script = nullptr;
    ResourceManager::LoadScript(scriptFile, &added.script);
}

void Object::EventOccured(const char* event)
{
    for (Container<ObjectEvent>* node = m_events.First(); node != nullptr; node = node->next) {
        // With duplicate names, only the first entry that has a script runs.
        if (node->item.script == nullptr || std::strcmp(node->item.name, event) != 0) continue;
        ExecuteCommandTree(node->item.script);
        return;
    }
}

void Object::SetGroundedPosition(const VECTOR3& position)
{
    if (m_sceneNode == nullptr) return;
    VECTOR3 placed = position;
    Object* parent = m_sceneNode->GetParentObject();
    // position is relative to the parent. It is made world-space for the probe and made relative
    // again below.
    if (parent != nullptr && parent->GetSceneNode() != nullptr) placed += parent->GetSceneNode()->GetWorldPosition();

    CollisionTestInfo test;
    test.start = VECTOR3(placed.x, placed.y + kGroundProbeHeight, placed.z);
    // The probe runs from 10000 above to 10000 below and skips the object itself.
    test.end = test.start - VECTOR3_Y_AXIS * (2.0f * kGroundProbeHeight);
    test.ignore1 = this;
    CollisionInfo hit;
    if (m_world != nullptr && m_world->TestLine(test, &hit) != 0)
        placed = VECTOR3(hit.point.x, hit.point.y + position.y, hit.point.z);

    if (parent != nullptr && parent->GetSceneNode() != nullptr) placed -= parent->GetSceneNode()->GetWorldPosition();
    SetPosition(placed);
}

void Object::Possess()
{
    TakeCameraControl();
    TakeInputControl();
}

Object* Object::GetScriptObject() { return ScriptObject().Ptr(); }

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE Object::executeCommandTree(CommandTree* command)
{
    // Assignments go straight to the base class. Commands with three or more values also fall
    // through.
    if (!command->IsAssignment()) {
        bool handled = false;
        ERROR_CODE result = ERROR_NONE;
        switch (command->ValueCount()) {
        case 0: result = executeWithoutValues(command, handled); break;
        case 1: result = executeWithOneValue(command, handled); break;
        case 2: result = executeWithTwoValues(command, handled); break;
        default: break;
        }
        if (handled) return result;
    }
    return BaseClass::executeCommandTree(command);
}

ERROR_CODE Object::executeWithoutValues(CommandTree* command, bool& handled)
{
    handled = true;
    if (Is(command, "RemoveFromWorld")) {
        FlagForRemoval();
    } else if (Is(command, "ExposeToCode")) {
        ScriptObject().SetPtr(this);
    } else if (Is(command, "AddCameraEffect")) {
        CameraComponent* camera = CameraComponent::Get();
        // A non-null effect implies that the camera was found, so camera is not null here.
        if (CameraEffect* effect = AddCameraEffect()) camera->ConfigureEffect(effect, command->Children());
    } else if (Is(command, "Possess")) {
        Possess();
    } else if (Is(command, "TakeCameraControl")) {
        TakeCameraControl();
    } else if (Is(command, "TakeInputControl")) {
        TakeInputControl();
    } else {
        handled = false;
    }
    // The result is always none. handled alone tells the caller whether to fall back.
    return ERROR_NONE;
}

ERROR_CODE Object::addChildObject(CommandTree* command)
{
    const char* typeName = command->Value(0)->text;
    if (m_world == nullptr || m_sceneNode == nullptr) {
        // The failure is reported, but the command still counts as done.
        BaseError(ERROR_FAILED, "AddChildObject '%s': %s is not in a world", typeName, ClassName());
        return ERROR_NONE;
    }
    // An unknown type is reported by the lookup and then by the add, as for the world's AddObject.
    const int type = m_world->Repository().GetObjectTypeFromName(typeName);
    // The command's children run on the new child, not on this object.
    if (Object* child = m_world->AddObject(type, this)) child->ExecuteCommandTrees(command->Children());
    return ERROR_NONE;
}

ERROR_CODE Object::executeWithOneValue(CommandTree* command, bool& handled)
{
    const VALUE& value = *command->Value(0);
    const bool isWord = value.kind == VALUE_IDENTIFIER;
    const bool isString = value.kind == VALUE_STRING;
    handled = true;
    if (Is(command, "SetPosition") || Is(command, "SetGroundedPosition")) {
        if (value.kind != VALUE_VECTOR) return BaseError(ERROR_INVALID_ARGUMENT, "%s: '%s'", ClassName(), command->Name());
        const VECTOR3 position = value.vector.XYZ();
        // Without a scene node, a valid position is ignored without an error.
        if (m_sceneNode == nullptr) return ERROR_NONE;
        if (Is(command, "SetPosition")) SetPosition(position);
        else SetGroundedPosition(position);
        return ERROR_NONE;
    }
    // A value of the wrong kind leaves the command unhandled, so it falls to the base class.
    if (Is(command, "AddChildObject") && isWord) return addChildObject(command);
    if (Is(command, "AddUpdateFunction") && isWord) return AddUpdateFunction(value.text);
    if (Is(command, "SetClipDistance") && value.kind == VALUE_FLOAT) {
        if (m_sceneNode != nullptr) m_sceneNode->GetBoundingVolume().SetClipDistance(value.floatValue);
        return ERROR_NONE;
    }
    if (Is(command, "ForceVisibility") && isWord) {
        if (m_sceneNode != nullptr) m_sceneNode->SetVisBoundingType(IsTrue(value.text) ? BOUNDING_ALWAYS : BOUNDING_NEVER);
        return ERROR_NONE;
    }
    // The loader's result is returned, and the script is stored where TakeCameraControl runs it.
    if (Is(command, "CameraScript") && isString) return ResourceManager::LoadScript(value.text, &m_cameraScript);
    if (Is(command, "InputScript") && isString) return ResourceManager::LoadScript(value.text, &m_inputScript);
    handled = false;
    return ERROR_NONE;
}

ERROR_CODE Object::setFlagCommand(CommandTree* command)
{
    const VALUE& name = *command->Value(0);
    const VALUE& state = *command->Value(1);
    if (name.kind == VALUE_IDENTIFIER && state.kind == VALUE_IDENTIFIER) {
        for (const NamedFlag& named : kScriptFlags) {
            // Only the names in kScriptFlags match. Any other name, or a value that is not an
            // identifier, is an error.
            if (std::strcmp(name.text, named.name) != 0) continue;
            SetFlag(named.flag, IsTrue(state.text) ? 1 : 0);
            return ERROR_NONE;
        }
    }
    return BaseError(ERROR_INVALID_ARGUMENT, "SetFlag: '%s'", name.text);
}

ERROR_CODE Object::executeWithTwoValues(CommandTree* command, bool& handled)
{
    const VALUE& first = *command->Value(0);
    const VALUE& second = *command->Value(1);
    handled = true;
    // With the wrong value kinds, OnEvent is unhandled and goes to the base class.
    if (Is(command, "OnEvent") && first.kind == VALUE_IDENTIFIER && second.kind == VALUE_STRING) {
        OnEvent(first.text, second.text);
        return ERROR_NONE;
    }
    // SetFlag is always handled here, so bad arguments are reported by setFlagCommand rather than
    // by the base class.
    if (Is(command, "SetFlag")) return setFlagCommand(command);
    handled = false;
    return ERROR_NONE;
}
