#pragma once

#include <vek/ErrorCode.h>
#include "core/LinkedList.h"
#include "script/Property.h"

class CommandTree;

// The properties of one scriptable object in registration order. Lookups take the first
// match, so a name registered twice keeps its first field.
class PropertyTable {
public:
    PropertyTable();

    // Names of 16 or more characters are refused with "'%s' property name is too long".
    ERROR_CODE Add(const char* name, void* data, PROPERTY_TYPE type, unsigned long size);

    // Sets the property named by an assignment command from its first value. An unknown
    // name is a syntax error naming the command; a value of the wrong kind is an invalid
    // argument naming the property, and leaves the field unchanged.
    ERROR_CODE Assign(const CommandTree& command) const;

    const Property* Find(const char* name) const;

    // Forgets every property (pooled objects start each new life with an empty table).
    void Clear() { m_properties.Clear(); }

private:
    LinkedList<Property> m_properties;
};
