/*
 * Keeps the world age in one float, zero until Set changes it.
 */
#include "core/WorldAge.h"

namespace {

constinit float s_seconds = 0.0f;

} // namespace

namespace WorldAge {

float Seconds() { return s_seconds; }

void Set(float seconds) { s_seconds = seconds; }

} // namespace WorldAge
