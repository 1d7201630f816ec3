#pragma once

// Registers the engine's fourteen object types in the library-wide registry, in their fixed
// order, the first time a world is made; later calls do nothing. Types whose class is not
// part of this build are registered with a factory that reports so and makes nothing.
void RegisterBuiltinObjectTypes();
