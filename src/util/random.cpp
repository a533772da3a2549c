#include "util/random.h"

namespace {

// The C standard's example starts from 1, as if seeded with 1.
uint32_t next = 1;

}  // namespace

void seedRandom(uint32_t seed) { next = seed; }

uint32_t randomState() { return next; }

int16_t nextRandom() {
    next = next * 1103515245u + 12345u;
    return static_cast<int16_t>((next / 65536u) % 32768u);
}
