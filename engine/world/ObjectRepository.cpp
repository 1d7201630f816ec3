/*
 * Keeps one world's objects in pools per type. AllowObjectType gives each type record an index and
 * a bit. AddObject hands out a live entry, either reused from the idle list or made by the type's
 * factory, and Release returns it to idle and cleans it up. The update loop walks each live list
 * through the member cursor, so Release and the Move functions step that cursor past an entry
 * before relinking it, and the walk stops at the first object that wants no update. Searches go
 * through each type's identify callback, and failures are reported with BaseError and returned as
 * null or -1.
 */
#include "world/ObjectRepository.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include <vek/Value.h>
#include "world/Object.h"
#include "world/ObjectTypeInfo.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// How a searched-for value appears in a not-found message: strings as their text, numbers
// formatted, anything else as nothing.
const char* ValueText(const VALUE* value, char (&buffer)[160])
{
    // Null values and unsupported kinds give empty text, and snprintf cuts long strings to 159
    // characters.
    buffer[0] = '\0';
    if (value == nullptr) return buffer;
    switch (value->kind) {
    case VALUE_STRING: std::snprintf(buffer, sizeof buffer, "%s", value->text); break;
    case VALUE_FLOAT: std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(value->floatValue)); break;
    case VALUE_INT: std::snprintf(buffer, sizeof buffer, "%d", value->intValue); break;
    default: break;
    }
    return buffer;
}

Object* FirstIdentified(const LinkedList<Object*>& live, const ObjectTypeInfo& type, VALUE* value)
{
    // A type without an identify callback can never be found by a search.
    if (type.identify == nullptr) return nullptr;
    for (Container<Object*>* node = live.First(); node != nullptr; node = node->next) {
        if (type.identify(node->item, value) != 0) return node->item;
    }
    return nullptr;
}

} // namespace

ObjectRepository::ObjectRepository() = default;

ObjectRepository::~ObjectRepository()
{
    // Objects are deleted before their lists, and the lists before the allocator their nodes come
    // from. The type records outlive the repository, so their index and bit are cleared.
    for (int type = 0; type < m_count; ++type) {
        for (LinkedList<Object*>* list : {m_live[type], m_idle[type]}) {
            for (Container<Object*>* node = list->First(); node != nullptr; node = node->next) delete node->item;
            list->Clear();
            delete list;
        }
        delete m_allocators[type];
        m_types[type]->index = 0;
        m_types[type]->typeBit = 0;
    }
}

void ObjectRepository::AllowObjectType(ObjectTypeInfo* type, int limit)
{
    // Capping at kMaxTypes keeps the shift 1UL << index below 32 bits.
    if (type == nullptr || m_count >= kMaxTypes) return;
    for (int index = 0; index < m_count; ++index) {
        // Duplicates are matched by name, so a second record with the same name keeps its old
        // index.
        if (std::strcmp(m_types[index]->name, type->name) == 0) return;
    }
    const int index = m_count;
    m_allocators[index] = new ContainerPool<Object*>("Object*");
    m_live[index] = new LinkedList<Object*>(m_allocators[index]);
    m_idle[index] = new LinkedList<Object*>(m_allocators[index]);
    m_types[index] = type;
    m_limits[index] = limit;
    type->index = index;
    // The third allowed type gets index 2 and bit 0x4; the skipMask in Update and CollectDrawList
    // is tested against these bits.
    type->typeBit = 1UL << index;
    ++m_count;
    Vek::Log::Message(Vek::LOG_MEDIUM, "Allowing ObjectType: '%s'\n", type->name);
}

int ObjectRepository::GetObjectTypeFromName(const char* name) const
{
    for (int index = 0; index < m_count; ++index) {
        if (std::strcmp(m_types[index]->name, name) == 0) return index;
    }
    BaseError(ERROR_FAILED, "Unknown object type '%s'", name);
    return -1;
}

ObjectTypeInfo* ObjectRepository::Type(int index) const
{
    return index >= 0 && index < m_count ? m_types[index] : nullptr;
}

int ObjectRepository::IndexOf(const ObjectTypeInfo* type) const
{
    for (int index = 0; index < m_count; ++index) {
        if (m_types[index] == type) return index;
    }
    return -1;
}

unsigned ObjectRepository::LiveCount(int type) const
{
    return type >= 0 && type < m_count ? m_live[type]->Count() : 0;
}

Object* ObjectRepository::FirstLive(int type) const
{
    if (type < 0 || type >= m_count || m_live[type]->First() == nullptr) return nullptr;
    return m_live[type]->First()->item;
}

Container<Object*>* ObjectRepository::AddObject(int type)
{
    if (type < 0 || type >= m_count) {
        BaseError(ERROR_FAILED, "AddObject unknown type");
        return nullptr;
    }
    ObjectTypeInfo& info = *m_types[type];
    LinkedList<Object*>& live = *m_live[type];
    // The limit counts only live objects: with a limit of 3 and 3 live, this fails even when idle
    // objects exist.
    if (m_limits[type] >= 0 && live.Count() >= static_cast<unsigned>(m_limits[type])) {
        BaseError(ERROR_FAILED, "AddObject '%s' - too many objects", info.name);
        return nullptr;
    }
    Object* object = nullptr;
    LinkedList<Object*>& idle = *m_idle[type];
    // Release appends to the idle list and reuse takes its last entry, so the most recently
    // released object comes back first.
    if (Container<Object*>* reused = idle.Last()) {
        object = reused->item;
        idle.Remove(reused);
    } else if (info.factory != nullptr) {
        object = info.factory();
    }
    // Reached when the idle list is empty and the type has no factory, or when the factory returns
    // null.
    if (object == nullptr) {
        BaseError(ERROR_INVALID_ARGUMENT, "AddObject '%s'", info.name);
        return nullptr;
    }
    // New objects have not been updated yet, so they go to the front, ahead of the stopping point
    // of the update loop.
    Container<Object*>* entry = live.Prepend();
    entry->item = object;
    // Recorded so that Release and the Move functions can find the list without a search.
    object->SetPoolType(type);
    return entry;
}

int ObjectRepository::typeOfEntry(const Container<Object*>* entry) const
{
    const int type = entry->item->PoolType();
    assert(type >= 0 && type < m_count && "a live entry belongs to an allowed type");
    // With asserts off, a bad pool type yields -1 and callers do nothing.
    return type >= 0 && type < m_count ? type : -1;
}

void ObjectRepository::stepCursorPast(const Container<Object*>* entry)
{
    // Suppose the loop is updating A with the cursor on B, and A releases B: the cursor moves to C
    // before B is unlinked.
    if (entry == m_cursor) m_cursor = m_cursor->next;
}

void ObjectRepository::Release(Container<Object*>* entry)
{
    if (entry == nullptr) return;
    const int type = typeOfEntry(entry);
    if (type < 0) return;
    stepCursorPast(entry);
    // The item is read before Remove hands the entry back to its pool.
    Object* object = entry->item;
    m_live[type]->Remove(entry);
    m_idle[type]->Append()->item = object;
    // Cleanup runs only after the object has left the live list.
    object->Cleanup();
}

void ObjectRepository::MoveToFront(Container<Object*>* entry)
{
    const int type = typeOfEntry(entry);
    if (type < 0) return;
    stepCursorPast(entry);
    m_live[type]->MoveToFront(entry);
}

void ObjectRepository::MoveToBack(Container<Object*>* entry)
{
    const int type = typeOfEntry(entry);
    if (type < 0) return;
    stepCursorPast(entry);
    // An object moved behind the cursor may be reached again in the same pass; the LastUpdatePass
    // check in updateType skips it.
    m_live[type]->MoveToBack(entry);
}

Object* ObjectRepository::CreateNonRepositoryObject(int type)
{
    if (type < 0 || type >= m_count || m_types[type]->factory == nullptr) {
        BaseError(ERROR_FAILED, "CreateNonRepositoryObject unknown type");
        return nullptr;
    }
    return m_types[type]->factory();
}

Object* ObjectRepository::FindObjectOfType(const char* typeName, VALUE* value) const
{
    for (int type = 0; type < m_count; ++type) {
        if (std::strcmp(m_types[type]->name, typeName) != 0) continue;
        if (Object* found = FirstIdentified(*m_live[type], *m_types[type], value)) return found;
        // Type names are unique, so no other type is searched after the named one.
        break;
    }
    char text[160];
    // An int value of 3 for type ObjectCam reports "'ObjectCam 3' not found".
    BaseError(ERROR_FAILED, "'%s %s' not found", typeName, ValueText(value, text));
    return nullptr;
}

Object* ObjectRepository::FindObject(VALUE* value) const
{
    for (int type = 0; type < m_count; ++type) {
        // Types are tried in allow order, and the first match of any type wins.
        if (Object* found = FirstIdentified(*m_live[type], *m_types[type], value)) return found;
    }
    char text[160];
    BaseError(ERROR_FAILED, "'%s' not found", ValueText(value, text));
    return nullptr;
}

void ObjectRepository::Update(float seconds, unsigned long skipMask)
{
    if (++m_pass == 0) m_pass = 1;  // 0 is what a fresh object carries
    for (int type = 0; type < m_count; ++type) {
        if ((m_types[type]->typeBit & skipMask) != 0) continue;
        updateType(type, seconds);
    }
}

void ObjectRepository::updateType(int type, float seconds)
{
    const char* name = m_types[type]->name;
    Vek::Log::Message(Vek::LOG_HIGH, "\tstarting %s updates\n", name);
    {
        ProfileScope scope(2, name);
        // Each type's walk restarts the cursor from the front of its own list.
        m_cursor = m_live[type]->First();
        while (m_cursor != nullptr) {
            Object* object = m_cursor->item;
            const bool wantsUpdate =
                object->HasFlag(REQUIRES_UPDATE) || !object->UpdatedOnce() || object->IsFlaggedForRemoval();
            // Objects that no longer want updates must sit at the back, which SetFlag keeps true
            // by moving them, or live objects after them would be skipped.
            if (!wantsUpdate) break;
            // Advanced before Update, so an object that releases or moves itself leaves the cursor
            // on a valid entry.
            m_cursor = m_cursor->next;
            if (object->LastUpdatePass() == m_pass) continue;
            object->SetLastUpdatePass(m_pass);
            object->Update(seconds);
        }
    }
    Vek::Log::Message(Vek::LOG_HIGH, "\tfinished %s updates\n", name);
}

void ObjectRepository::CollectDrawList(unsigned long skipMask) const
{
    for (int type = 0; type < m_count; ++type) {
        if ((m_types[type]->typeBit & skipMask) != 0) continue;
        // Unlike the update loop, this walks every live entry.
        for (Container<Object*>* node = m_live[type]->First(); node != nullptr; node = node->next)
            node->item->NeedsToBeDrawn();
    }
}

unsigned ObjectRepository::CollectByFlags(LinkedList<Object*>* out, unsigned long flagMask) const
{
    unsigned count = 0;
    for (int type = 0; type < m_count; ++type) {
        for (Container<Object*>* node = m_live[type]->First(); node != nullptr; node = node->next) {
            // Every mask bit must be set: a mask of 0x42 accepts flags 0x43 but not 0x02. Results
            // are appended to out without clearing it, and the count covers only this call.
            if ((node->item->GetFlags() & flagMask) != flagMask) continue;
            out->Append()->item = node->item;
            ++count;
        }
    }
    return count;
}

void ObjectRepository::Purge()
{
    for (int type = 0; type < m_count; ++type) {
        LinkedList<Object*>& idle = *m_idle[type];
        // Only idle objects are deleted; live ones stay.
        for (Container<Object*>* node = idle.First(); node != nullptr; node = node->next) delete node->item;
        idle.Clear();
    }
}
