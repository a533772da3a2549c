// The portable pseudo-random generator given as an example in the C
// standard, so that one seed gives the same sequence on every platform
// (the host C library's rand differs in range and sequence).
#pragma once

#include <cstdint>

constexpr int16_t RANDOM_MAX = 32767;

// next = seed.
void seedRandom(uint32_t seed);
// next = next * 1103515245 + 12345 (unsigned 32-bit, wrapping);
// returns (next / 65536) % 32768, so 0 to RANDOM_MAX.
int16_t nextRandom();
// next as it stands (seedRandom puts it back).
uint32_t randomState();
