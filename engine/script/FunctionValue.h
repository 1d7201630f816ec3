#pragma once

#include <vek/Value.h>

// A value that changes with time t: a vector (a, b, c, d), as written with FUNC(a, b, c, d),
// gives a·sin(b·t) + c·t + d; a float or integer v gives v·t; any other kind gives 0.
float EvaluateFunctionValue(const VALUE& value, float t);
