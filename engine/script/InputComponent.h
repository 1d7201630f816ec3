#pragma once

#include "script/EngineComponent.h"

class BaseClass;

// What scriptable objects need of the INPUT component. Whatever sits in the INPUT slot
// derives from this class, so code that finds a component there may static_cast it.
class InputComponent : public EngineComponent {
public:
    EngineComponentType ComponentType() const final { return INPUT; }

    // The object that receives input from now on (held by a safe reference; may be null).
    virtual void SetReceiver(BaseClass* receiver) = 0;

    // The input component in its slot, or null.
    static InputComponent* Get();
};
