#pragma once

#include "core/ComponentDescriptor.h"
#include "core/EngineTypes.h"

// The factory of each component slot.
ComponentFactory DefaultComponentFactory(EngineComponentType type);
