#pragma once

struct ObjectTypeInfo;

// The library-wide table of object types that worlds can admit, by name, in 26 letter
// buckets. Registering appends (a second registration of a name sits behind the first, which
// lookups keep finding) and copies the name into the type record.
class ObjectTypeRegistry {
public:
    static void Register(const char* name, ObjectTypeInfo* type);
    static ObjectTypeInfo* Find(const char* name);
};
