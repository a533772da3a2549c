// The one 128-by-64-bit division the quotient and the square root need,
// inline in both.
#pragma once

#include <cstdint>

namespace x87 {

constexpr uint64_t DIGIT = 1ull << 32;  // the long division's digit base

// One 32-bit digit of (u * 2^32 + next) / d, d = dHigh * 2^32 + dLow with
// its top bit set and u below d.  The estimate from the divisor's high
// digit is at most two too large; the tests bring it down (q < 2^32 first,
// so the product fits in 64 bits).
inline uint64_t quotientDigit(uint64_t u, uint64_t next, uint64_t dHigh, uint64_t dLow) {
    uint64_t q = u / dHigh;
    uint64_t rest = u - q * dHigh;
    while (q >= DIGIT || q * dLow > DIGIT * rest + next) {
        --q;
        rest += dHigh;
        if (rest >= DIGIT) {
            break;
        }
    }
    return q;
}

// n / d and n % d for a divisor with its top bit set, so that the quotient
// has at most 65 bits.  The compiler's 128-bit division is a library call
// that handles every divisor; this is long division in 32-bit digits
// (Knuth's algorithm D, in the form of Hacker's Delight's divlu), two
// 64-bit hardware divisions where a machine has them.
struct QuotientRemainder {
    unsigned __int128 quotient;
    uint64_t remainder;
};

inline QuotientRemainder divideNormalized(unsigned __int128 n, uint64_t d) {
    uint64_t u1 = static_cast<uint64_t>(n >> 64);
    const uint64_t u0 = static_cast<uint64_t>(n);
    // d >= 2^63 > u1 / 2: the quotient's 65th bit, then u1 < d.
    const bool top = u1 >= d;
    if (top) {
        u1 -= d;
    }
    const uint64_t dHigh = d >> 32;
    const uint64_t dLow = d & 0xFFFFFFFFu;
    const uint64_t nHigh = u0 >> 32;
    const uint64_t nLow = u0 & 0xFFFFFFFFu;
    const uint64_t q1 = quotientDigit(u1, nHigh, dHigh, dLow);
    // The partial remainder, below d; the arithmetic wraps to it exactly.
    const uint64_t partial = u1 * DIGIT + nHigh - q1 * d;
    const uint64_t q0 = quotientDigit(partial, nLow, dHigh, dLow);
    const uint64_t remainder = partial * DIGIT + nLow - q0 * d;
    const unsigned __int128 quotient = (static_cast<unsigned __int128>(top ? 1 : 0) << 64) | (q1 * DIGIT + q0);
    return {quotient, remainder};
}

}  // namespace x87
