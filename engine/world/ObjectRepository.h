#pragma once

#include "core/Container.h"
#include "core/ContainerPool.h"
#include "core/LinkedList.h"

class Object;
struct ObjectTypeInfo;
struct VALUE;

// One world's object types and objects: the types its scripts allowed, in allow order (at
// most 32), and per type the list of live objects, the idle objects waiting for reuse and a
// limit. New objects enter their type's list at the front; objects that no longer want
// updates collect at the back, where the update loop stops. The repository owns every
// object in it, live or idle.
//
// The update loop's cursor belongs to the repository: releasing or moving the entry the loop
// is about to visit advances the cursor first, so objects may remove or move any object
// (themselves, their children, others) while they are updated, and no object is updated
// twice in one pass.
class ObjectRepository {
public:
    static constexpr int kMaxTypes = 32;

    ObjectRepository();
    // Deletes every object, live or idle, and gives the allowed types their index 0 and type
    // bit 0 again, so that a later world starts from clean type records.
    ~ObjectRepository();
    ObjectRepository(const ObjectRepository&) = delete;
    ObjectRepository& operator=(const ObjectRepository&) = delete;

    // Appends the type with its limit (negative: none); a 33rd or repeated type is ignored.
    void AllowObjectType(ObjectTypeInfo* type, int limit);
    // The index of the allowed type of exactly that name; -1 after reporting.
    int GetObjectTypeFromName(const char* name) const;
    int TypeCount() const { return m_count; }
    ObjectTypeInfo* Type(int index) const;  // null outside the allowed types
    // The allowed index of a type record, or -1 when this repository did not allow it.
    int IndexOf(const ObjectTypeInfo* type) const;
    unsigned LiveCount(int type) const;
    // The object at the front of a type's live list, or null.
    Object* FirstLive(int type) const;

    // A live (not yet activated) object of an allowed type at the front of its list, reused
    // from the idle ones when possible; null after reporting.
    Container<Object*>* AddObject(int type);
    // Returns a live object to its type's idle objects and cleans it up.
    void Release(Container<Object*>* entry);
    // Relinks a live entry at the front or the back of its type's list.
    void MoveToFront(Container<Object*>* entry);
    void MoveToBack(Container<Object*>* entry);
    // A new object of an allowed type that belongs to no list; the caller owns it.
    Object* CreateNonRepositoryObject(int type);

    // The first object of the type named typeName that the type's identify callback accepts.
    Object* FindObjectOfType(const char* typeName, VALUE* value) const;
    // The first object of any type, in allow order, that its type's identify accepts.
    Object* FindObject(VALUE* value) const;

    // Updates every object that wants it, types in allow order, skipping types in skipMask.
    void Update(float seconds, unsigned long skipMask);
    // NeedsToBeDrawn on every live object of every type not in skipMask.
    void CollectDrawList(unsigned long skipMask) const;
    // Appends every live object whose flags hold all bits of flagMask; returns the count.
    unsigned CollectByFlags(LinkedList<Object*>* out, unsigned long flagMask) const;
    // Deletes every idle object.
    void Purge();

private:
    int typeOfEntry(const Container<Object*>* entry) const;
    void stepCursorPast(const Container<Object*>* entry);
    void updateType(int type, float seconds);

    int m_count = 0;
    ObjectTypeInfo* m_types[kMaxTypes] = {};
    LinkedList<Object*>* m_live[kMaxTypes] = {};
    LinkedList<Object*>* m_idle[kMaxTypes] = {};
    ContainerPool<Object*>* m_allocators[kMaxTypes] = {};
    int m_limits[kMaxTypes] = {};

    Container<Object*>* m_cursor = nullptr;  // the next entry the update loop visits
    unsigned m_pass = 0;
};
