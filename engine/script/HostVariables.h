#pragma once

#include <vek/Value.h>

// Where command values written ARG(n) find host variable n. The engine installs its lookup
// when it is created and removes it when it is destroyed; without one nothing is copied.
using HostVariableLookup = VALUE* (*)(int index);
void SetHostVariableLookup(HostVariableLookup lookup);
VALUE* LookUpHostVariable(int index);
