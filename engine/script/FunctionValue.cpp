/*
 * Evaluates a time-varying value by its kind: FUNC(2, 0, 1, 3) at t = 4 gives 2·sin 0 + 1·4 + 3 =
 * 7.
 */
#include "script/FunctionValue.h"

#include <cmath>

float EvaluateFunctionValue(const VALUE& value, float t)
{
    switch (value.kind) {
    case VALUE_VECTOR: {
        const VECTOR4& f = value.vector;
        return f.x * std::sin(f.y * t) + f.z * t + f.w;
    }
    case VALUE_FLOAT: return value.floatValue * t;
    case VALUE_INT: return static_cast<float>(value.intValue) * t;
    default: return 0.0f;
    }
}
