// Sixteen bytes as one GCC vector, for the loops that work a whole SSE
// register at a time (span fills, the nearest-colour search).  Loads and
// stores go through memcpy: any alignment, no aliasing questions, and the
// compiler makes each one a single unaligned move.
#pragma once

#include <cstdint>
#include <cstring>

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The 16 bytes from p.
inline Bytes16 load16(const uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// v into the 16 bytes from p.
inline void store16(uint8_t* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }
