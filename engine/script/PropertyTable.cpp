/*
 * Lets a scriptable object register pointers to its own fields under short names and then set one
 * of them from a parsed assignment command. Add appends a Property to a list whose nodes come from
 * one static pool shared by every table. Assign looks the command's name up with Find, checks the
 * kind of the first value against the property type with KindFits, and only then writes through
 * Store. Because the check comes first, a rejected value never touches the field.
 */
#include "script/PropertyTable.h"

#include "core/Error.h"
#include "core/TextBuffer.h"
#include "script/CommandTree.h"

#include <cstring>

namespace {

ContainerPool<Property>& PropertyPool()
{
    // Built on the first call, so every PropertyTable draws its nodes from this one pool.
    static ContainerPool<Property> pool("Property");
    return pool;
}

bool KindFits(PROPERTY_TYPE type, VALUE_KIND kind)
{
    switch (type) {
    case PROPERTY_STRING: return kind == VALUE_STRING;
    // A float property also takes an integer, because Store converts it.
    case PROPERTY_FLOAT: return kind == VALUE_FLOAT || kind == VALUE_INT;
    case PROPERTY_INT: return kind == VALUE_INT;
    case PROPERTY_BOOL: return kind == VALUE_IDENTIFIER;
    case PROPERTY_VECTOR3:
    case PROPERTY_VECTOR4: return kind == VALUE_VECTOR;
    }
    return true;
}

void Store(const Property& property, const VALUE& value)
{
    switch (property.type) {
    case PROPERTY_STRING:
        // A zero size leaves the buffer untouched.
        if (property.size > 0) CopyText(static_cast<char*>(property.data), property.size, value.text);
        break;
    case PROPERTY_FLOAT:
        *static_cast<float*>(property.data) =
            value.kind == VALUE_INT ? static_cast<float>(value.intValue) : value.floatValue;
        break;
    case PROPERTY_INT: *static_cast<int*>(property.data) = value.intValue; break;
    case PROPERTY_BOOL: *static_cast<int*>(property.data) = IsTrue(value.text) ? 1 : 0; break;
    // data must have room for three floats; only the first three of the value's vector are copied.
    case PROPERTY_VECTOR3: std::memcpy(property.data, &value.vector, 3 * sizeof(float)); break;
    case PROPERTY_VECTOR4: std::memcpy(property.data, &value.vector, 4 * sizeof(float)); break;
    }
}

} // namespace

PropertyTable::PropertyTable() : m_properties(&PropertyPool()) {}

ERROR_CODE PropertyTable::Add(const char* name, void* data, PROPERTY_TYPE type, unsigned long size)
{
    // The check comes before Append, so a refused name leaves the list unchanged.
    if (std::strlen(name) >= sizeof(Property::name)) return BaseError(ERROR_FAILED, "'%s' property name is too long", name);
    // Duplicates are not checked; a second Add of the same name appends a second node.
    Property& property = m_properties.Append()->item;
    property.type = type;
    property.data = data;
    CopyText(property.name, name);
    property.size = size;
    return ERROR_NONE;
}

const Property* PropertyTable::Find(const char* name) const
{
    for (Container<Property>* node = m_properties.First(); node != nullptr; node = node->next) {
        // strcmp makes the match case-sensitive.
        if (std::strcmp(node->item.name, name) == 0) return &node->item;
    }
    return nullptr;
}

ERROR_CODE PropertyTable::Assign(const CommandTree& command) const
{
    const Property* property = Find(command.Name());
    if (property == nullptr) return BaseError(ERROR_SYNTAX, "'%s'", command.Name());
    // Only the first value is used; any further values on the command are ignored.
    const VALUE* value = command.Value(0);
    if (value == nullptr || !KindFits(property->type, value->kind))
        return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", property->name);
    Store(*property, *value);
    return ERROR_NONE;
}
