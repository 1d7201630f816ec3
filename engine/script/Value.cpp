/*
 * Sets a VALUE to one kind at a time and tells whether a text reads as yes. Each setter first
 * resets the whole value to its default, so fields of an earlier kind, such as an argIndex set by
 * a keyword, never carry over into the new one.
 */
#include <vek/Value.h>

#include "core/TextBuffer.h"

#include <strings.h>

void VALUE::Clear() { *this = VALUE(); }

void VALUE::SetInt(int value)
{
    Clear();
    kind = VALUE_INT;
    intValue = value;
}

void VALUE::SetFloat(float value)
{
    Clear();
    kind = VALUE_FLOAT;
    floatValue = value;
}

void VALUE::SetString(const char* value)
{
    Clear();
    kind = VALUE_STRING;
    CopyText(text, value);
}

void VALUE::SetIdentifier(const char* value)
{
    Clear();
    kind = VALUE_IDENTIFIER;
    CopyText(text, value);
}

void VALUE::SetVector(const VECTOR4& value)
{
    Clear();
    kind = VALUE_VECTOR;
    vector = value;
}

bool IsTrue(const char* text)
{
    if (text == nullptr) return false;
    // A one-character text is true only for 'Y', 'y' or 't'. Longer texts are compared with the
    // three words ignoring case, so "On" and "yes" are true.
    if (text[0] != '\0' && text[1] == '\0') return text[0] == 'Y' || text[0] == 'y' || text[0] == 't';
    return strcasecmp(text, "TRUE") == 0 || strcasecmp(text, "YES") == 0 || strcasecmp(text, "ON") == 0;
}
