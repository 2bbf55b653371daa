// The shared pseudo-random generator: the remap tables and the options' default hues draw
// from it, so it sits below both.
#pragma once

#include <cstdint>

// A value in 0..n-1 (signed remainder); 0 when n is 0. The state is per thread.
int RandomInt(int n);
void SeedRandom(std::uint32_t seed);
