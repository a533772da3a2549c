// Products: the common case inline, both operands normal; every other
// operand in multiply.cpp.
#pragma once

#include <cstdint>

#include "util/x87/extended80.h"
#include "util/x87/round_pack.h"

namespace x87 {

// a * b for every operand (multiply.cpp).
SoftExtended slowMultiply(SoftExtended a, SoftExtended b);

inline SoftExtended multiply(SoftExtended a, SoftExtended b) {
    if (!normal(a.signAndExponent(), a.significand()) || !normal(b.signAndExponent(), b.significand())) {
        return slowMultiply(a, b);
    }
    // The 128-bit product is exact, its leading bit at bit 127 or 126.
    const unsigned __int128 p = static_cast<unsigned __int128>(a.significand()) * b.significand();
    int e = (a.signAndExponent() & 0x7FFF) + (b.signAndExponent() & 0x7FFF) - (BIAS - 1);
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    // One place up when the leading bit is at 126 (no branch: which it is
    // follows no pattern).
    const unsigned down = static_cast<unsigned>(hi >> 63) ^ 1u;
    hi = (hi << down) | ((lo >> 63) & down);
    lo <<= down;
    e -= static_cast<int>(down);
    return roundPack(static_cast<uint16_t>((a.signAndExponent() ^ b.signAndExponent()) & 0x8000), e, hi, lo);
}

}  // namespace x87
