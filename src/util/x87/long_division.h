// What the quotient and the square root share: their 64-bit results are
// first estimated in double, to within a few thousand units, then made
// exact with integer products (a 64-by-64-bit multiplication to 128 bits
// and a subtraction) and one more correction taken in double.  No integer
// division: a machine's 128-by-64-bit division is a library call on most
// of them (aarch64, WebAssembly, and the compiler's own on x86).
//
// The double operations used are +, -, *, / and the square root, which
// every machine rounds the same way, so every machine gets the same
// estimates; the results are exact whatever the estimates are, within
// their bounds.
#pragma once

#include <cstdint>

namespace x87 {

// x's top 53 bits, x with its top bit set, as a double in [2^52, 2^53):
// exact, and below x / 2^11 by less than one.
inline double top53(uint64_t x) { return static_cast<double>(static_cast<int64_t>(x >> 11)); }

// An estimate e in [2^63 - 2^20, 2^64) as an integer: e truncated, and
// held below 2^64 (an estimate rounded up to 2^64 becomes 2^64 - 2^11).
// (Through a signed conversion: an unsigned one is a branch or a library
// call on some machines.)
inline uint64_t estimateToInteger(double e) {
    const double held = e < 0x1.fffffffffffffp63 ? e : 0x1.fffffffffffffp63;
    return 0x8000000000000000ull + static_cast<uint64_t>(static_cast<int64_t>(held - 0x1p63));
}

// The integer nearest x, |x| below 2^51 (ties either way): adding
// 1.5 * 2^52 leaves no fraction bits, and the sum is exact apart from that
// rounding.
inline int64_t nearestInteger(double x) {
    return static_cast<int64_t>((x + 0x1.8p52) - 0x1.8p52);
}

// A signed 128-bit value below 2^78 in magnitude as a double: its top 96
// bits, exactly (the rest, below 2^32, changes a quotient by a divisor of
// 64 bits by less than 2^-31).
inline double topOf(__int128 r) { return static_cast<double>(static_cast<int64_t>(r >> 32)) * 0x1p32; }

}  // namespace x87
