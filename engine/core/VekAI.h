#pragma once

// What a host program needs to give entities its own AI. Besides the entry points of
// VekEngine.h, libVekEngine.so exports:
// - BaseClass, State and StateMachine, whole, so that the host can derive its states and
//   machines (compiled, like the engine, without run-time type information);
// - Object::GetScriptObject, the object a script last exposed with ExposeToCode, and
//   Entity::FromObject, which hands it out as an entity;
// - Entity::SetAIStateMachine, Entity::GetAIStateMachine and Entity::Name.
// Everything else in the library stays hidden.
//
// A host loads the library with RTLD_GLOBAL before any of its own code that uses these
// symbols, typically a module it loads afterwards. An entity holds its machine by safe
// reference: deleting the machine detaches it. The script command AIStateMachine { ... }
// configures an attached machine (State, SetDriveThreshold, Transition).

#include <vek/Export.h>
#include "world/Entity.h"
#include "world/StateMachine.h"
