#pragma once

class EngineComponent;

// Makes a component from its factory argument, or returns null after reporting why.
using ComponentFactory = EngineComponent* (*)(void* param);

// One per component slot: the slot's script name and its factory.
struct ComponentDescriptor {
    char name[32] = {};
    ComponentFactory factory = nullptr;
};
