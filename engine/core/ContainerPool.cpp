/*
 * Formats pool names as CTR<name>, cut to the given capacity.
 */
#include "core/ContainerPool.h"

#include <cstdio>

void FormatPoolName(char* out, std::size_t capacity, const char* name) { std::snprintf(out, capacity, "CTR<%s>", name); }
