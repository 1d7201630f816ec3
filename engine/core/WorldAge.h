#pragma once

// The age of the running world in seconds, read by everything that animates with world
// time (texture frames and scrolling). The WORLD component writes it every update; it is 0
// while no world exists.
namespace WorldAge {

float Seconds();
void Set(float seconds);

} // namespace WorldAge
