// The format's one rounding: every operation ends here with its exact
// result (or enough of it and a sticky bit), rounded to nearest, ties to
// even, once, never through a wider format.
#pragma once

#include <bit>
#include <cstdint>

#include "util/x87/extended80.h"

namespace x87 {

// The results outside the normal range, for roundPack (round_pack.cpp): exp
// above 7FFEh is an overflow, to infinity; exp below 1 goes into the
// denormals, shifted right first and rounded once there.
SoftExtended roundPackOutside(uint16_t sign, int exp, uint64_t hi, uint64_t lo);

// Rounds (hi + lo / 2^64) * 2^(exp - BIAS - 63), hi with its top bit set, to
// the format and packs it with sign (0 or 8000h): nearest, ties to even;
// gradual underflow into denormals, overflow to infinity.  lo holds every
// bit below hi, its top bit the rounding bit, its lowest standing for any
// nonzero bits further down.  A normal result is the inline part; a carry
// out of hi leaves the integer bit alone set and moves exp up one.
// (Without a branch on the rounding, which follows no pattern: up is 0 or
// 1, and a carry out of hi leaves it 0, which the integer bit fills.)
inline SoftExtended roundPack(uint16_t sign, int exp, uint64_t hi, uint64_t lo) {
    if (exp >= 1) {
        const uint64_t up = (lo >> 63) & static_cast<uint64_t>((lo << 1) != 0 || (hi & 1) != 0);
        const uint64_t rounded = hi + up;
        const uint64_t carry = static_cast<uint64_t>(rounded < up);
        const int e = exp + static_cast<int>(carry);
        if (e < MAX_EXP) {
            return SoftExtended::fromBits(static_cast<uint16_t>(sign | e), rounded | (carry << 63));
        }
    }
    return roundPackOutside(sign, exp, hi, lo);
}

// Rounds x * 2^k, x nonzero, to the format: x shifted up until its leading
// bit is bit 127 (any sticky bit in x stays below the rounding bit).
inline SoftExtended normaliseRound(uint16_t sign, unsigned __int128 x, int k) {
    const uint64_t top = static_cast<uint64_t>(x >> 64);
    const int p = top != 0 ? 127 - std::countl_zero(top) : 63 - std::countl_zero(static_cast<uint64_t>(x));
    const unsigned __int128 t = x << (127 - p);
    // x = (hi + lo / 2^64) * 2^(p - 63), so the value has exponent p + k.
    return roundPack(sign, p + k + BIAS, static_cast<uint64_t>(t >> 64), static_cast<uint64_t>(t));
}

}  // namespace x87
