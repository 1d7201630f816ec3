#pragma once

// The engine's one random generator, shared by every subsystem that scatters or jitters:
// state = state * 214013 + 2531011 (mod 2^32), starting at 1 when the library loads and
// never reseeded.
namespace Random {

// The next value, bits 16 to 30 of the new state: 0 to 32767.
int Next();
// Next() / 32767: 0 to 1 inclusive.
float NextFraction();

// For tests: puts the generator back to its state at load time.
void Reset();

} // namespace Random
