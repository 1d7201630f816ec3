#pragma once

#include <vek/EngineTypes.h>
#include "script/BaseClass.h"

// The base of the engine's eleven components. Each component lives in the slot its
// ComponentType names.
class EngineComponent : public BaseClass {
public:
    virtual EngineComponentType ComponentType() const = 0;
    // Told whenever a component is added (added = 1, after it took its slot) or is about to
    // be removed (added = 0, while it still sits in its slot); the component itself included.
    virtual void ComponentNotification(EngineComponent* component, int added);
    virtual void Activate(int active);
    virtual void WindowResized(int width, int height);
    // Only the world implements it; the engine object never calls it.
    virtual void Release();
};
