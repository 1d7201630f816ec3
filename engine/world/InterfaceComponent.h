#pragma once

#include "script/EngineComponent.h"

class Object;

// What the world's objects need of the INTERFACE component. Whatever sits in the INTERFACE
// slot derives from this class, so code that finds a component there may static_cast it.
class InterfaceComponent : public EngineComponent {
public:
    EngineComponentType ComponentType() const final { return INTERFACE; }

    // Makes the root widget clean up its children.
    virtual void CleanupRootWidget() = 0;
    // The object whose UpdateInterfaceSpecific is called every frame (not owned; may be null).
    virtual void SetFocusObject(Object* object) = 0;

    // The interface component in its slot, or null.
    static InterfaceComponent* Get();
};
