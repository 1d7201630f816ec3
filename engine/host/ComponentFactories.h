#pragma once

#include <vek/EngineTypes.h>
#include "host/ComponentDescriptor.h"

// The factory of each component slot.
ComponentFactory DefaultComponentFactory(EngineComponentType type);
