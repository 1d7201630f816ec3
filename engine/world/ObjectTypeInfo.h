#pragma once

class Object;
struct VALUE;

// The static type record of one object class. Hosts may supply their own (registered
// through Engine::RegisterObjectType); the record starts with its 32-byte name.
struct ObjectTypeInfo {
    char name[32] = {};
    Object* (*factory)() = nullptr;
    int (*identify)(Object* object, VALUE* value) = nullptr;
    int index = 0;
    unsigned long typeBit = 0;
};

// The identify callback of types whose objects no value names: it accepts none.
inline int IdentifyNever(Object* /*object*/, VALUE* /*value*/) { return 0; }
