#pragma once

#include <vek/Value.h>

#include <cstdio>
#include <string>

// A compact text for comparing values in tables: "name", "'text'", "5", "1.5f",
// "<1,0.5,0,1>", followed by "@n" when the value is bound to a host variable or a prompt.
inline std::string DescribeValue(const VALUE& value)
{
    char text[256];
    switch (value.kind) {
    case VALUE_IDENTIFIER: std::snprintf(text, sizeof text, "%s", value.text); break;
    case VALUE_STRING: std::snprintf(text, sizeof text, "'%s'", value.text); break;
    case VALUE_INT: std::snprintf(text, sizeof text, "%d", value.intValue); break;
    case VALUE_FLOAT: std::snprintf(text, sizeof text, "%gf", static_cast<double>(value.floatValue)); break;
    case VALUE_VECTOR:
        std::snprintf(text, sizeof text, "<%g,%g,%g,%g>", static_cast<double>(value.vector.x),
                      static_cast<double>(value.vector.y), static_cast<double>(value.vector.z),
                      static_cast<double>(value.vector.w));
        break;
    default: std::snprintf(text, sizeof text, "?%d", static_cast<int>(value.kind)); break;
    }
    std::string description = text;
    if (value.argIndex != VALUE_ARG_NONE) description += "@" + std::to_string(value.argIndex);
    return description;
}
