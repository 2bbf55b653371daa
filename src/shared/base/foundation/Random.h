// The shared pseudo-random generator of the client: the remap tables, the option values and
// whoever else needs a roll draw from it, so a seed repeats the same sequence everywhere.
#pragma once

#include <cstdint>

// A value in 0..n-1 (signed remainder; 0 when n is 0). The state is per thread.
int RandomInt(int n);
void SeedRandom(std::uint32_t seed);
