#pragma once

#include "core/ComponentDescriptor.h"
#include <vek/EngineTypes.h>

// The factory of each component slot.
ComponentFactory DefaultComponentFactory(EngineComponentType type);
