// The shared pseudo-random generator: a 32-bit linear congruential step per draw.
#include "shared/base/foundation/Random.h"

namespace {
thread_local std::uint32_t t_randomState = 1;
}

void SeedRandom(std::uint32_t seed) {
    t_randomState = seed;
}

int RandomInt(int n) {
    t_randomState = t_randomState * 214013u + 2531011u;
    const int value = static_cast<int>((t_randomState >> 16) & 0x7FFF);
    return n == 0 ? 0 : value % n;
}
