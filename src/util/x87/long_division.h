// What the quotient and the square root share: their 64-bit results are
// first estimated in double, to within a few thousand units, then made
// exact with integer products: the remainder of the estimate (a
// 64-by-64-bit multiplication to 128 bits and a subtraction), its quotient
// by the divisor through a 32-bit reciprocal (one 64-bit multiplication),
// and the remainder of that.  No integer division: a machine's
// 128-by-64-bit division is a library call on most of them (aarch64,
// WebAssembly, and the compiler's own on x86).
//
// The double operations used are +, -, *, / and the square root, which
// every machine rounds the same way, so every machine gets the same
// estimates; the results are exact whatever the estimates are, within
// their bounds.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace x87 {

// 2^k for k from -1022 to 1023, from its bits (no branch, no table).
inline double powerOfTwo(int k) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + k) << 52); }

// x's top 53 bits, x with its top bit set, as a double in [2^52, 2^53):
// exact, and below x / 2^11 by less than one.
inline double top53(uint64_t x) { return static_cast<double>(static_cast<int64_t>(x >> 11)); }

// An estimate e of a whole number in [2^63, 2^64) as an integer: e held to
// that range, then read off its bits (every double there is a whole
// number: its unit is 2^11).  No conversion, which would cost more on the
// chain from operand to result than the few bit operations.
inline uint64_t estimateToInteger(double e) {
    const double held = std::max(std::min(e, 0x1.fffffffffffffp63), 0x1p63);
    const uint64_t bits = std::bit_cast<uint64_t>(held);
    return ((bits & 0xFFFFFFFFFFFFFull) | 0x10000000000000ull) << 11;
}

// The correction's quotient r / d for a signed r below 2^78 in magnitude
// and a d in [2^63, 2^65), to the nearest whole number, in integers: the
// top of r (r / 2^50, below 2^28) times a 32-bit reciprocal of d, inverse =
// 2^95 / d to within a relative 2^-31, then rounded back down 45 places.
// Off by less than 2^-12 before the rounding (a unit of r / 2^50 is at most
// 2^-13 of the quotient, the reciprocal's error at most 2^-16).
inline int64_t nearestQuotient(__int128 r, int64_t inverse) {
    return (static_cast<int64_t>(r >> 50) * inverse + (int64_t{1} << 44)) >> 45;
}

}  // namespace x87
