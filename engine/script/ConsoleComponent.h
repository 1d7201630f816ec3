#pragma once

#include "script/EngineComponent.h"

// What the engine object needs of the CONSOLE component: the log hands it the messages meant
// for the console. Whatever sits in the CONSOLE slot derives from this class, so code that
// finds a component there may static_cast it.
class ConsoleComponent : public EngineComponent {
public:
    EngineComponentType ComponentType() const final { return CONSOLE; }

    // Adds one line of output to the console's history.
    virtual void AddLine(const char* text) = 0;
};
