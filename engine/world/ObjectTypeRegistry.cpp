/*
 * Keeps registered object types in 26 linked lists, one per LetterBucket of the name, each created
 * on first use. Each entry holds its own copy of the name and a pointer to the caller's type
 * record. Find scans only the bucket of the name and returns the first entry whose name is equal,
 * or null.
 */
#include "world/ObjectTypeRegistry.h"

#include "core/LetterBucket.h"
#include "core/LinkedList.h"
#include "core/TextBuffer.h"
#include "world/ObjectTypeInfo.h"

#include <cstring>
#include <memory>

namespace {

struct RegisteredObjectType {
    char name[32] = {};
    ObjectTypeInfo* type = nullptr;
};

using Bucket = LinkedList<RegisteredObjectType>;

ContainerPool<RegisteredObjectType>& EntryPool()
{
    static ContainerPool<RegisteredObjectType> pool("RegisteredObjectType");
    return pool;
}

Bucket& BucketOf(const char* name)
{
    EntryPool();  // constructed first, so that it outlives the buckets
    static std::unique_ptr<Bucket> buckets[26];
    std::unique_ptr<Bucket>& bucket = buckets[LetterBucket(name)];
    if (!bucket) bucket = std::make_unique<Bucket>(&EntryPool());
    return *bucket;
}

} // namespace

void ObjectTypeRegistry::Register(const char* name, ObjectTypeInfo* type)
{
    // Null arguments are dropped without a report.
    if (name == nullptr || type == nullptr) return;
    RegisteredObjectType& entry = BucketOf(name).Append()->item;
    CopyText(entry.name, name);
    entry.type = type;
    // The record's own name is overwritten too, so a record registered under two names carries the
    // last one.
    CopyText(type->name, name);
}

ObjectTypeInfo* ObjectTypeRegistry::Find(const char* name)
{
    for (Container<RegisteredObjectType>* node = BucketOf(name).First(); node != nullptr; node = node->next) {
        if (std::strcmp(node->item.name, name) == 0) return node->item.type;
    }
    return nullptr;
}
