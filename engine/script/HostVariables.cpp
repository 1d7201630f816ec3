/*
 * Forwards each lookup to the one installed function, and gives null while none is installed.
 */
#include "script/HostVariables.h"

namespace {
HostVariableLookup g_lookup = nullptr;
}

void SetHostVariableLookup(HostVariableLookup lookup) { g_lookup = lookup; }

VALUE* LookUpHostVariable(int index) { return g_lookup != nullptr ? g_lookup(index) : nullptr; }
