#include "util/x87/internals.h"
#include "util/x87/long_division.h"

using namespace x87;

SoftExtended sqrt(SoftExtended a) {
    if (const std::optional<SoftExtended> answer = special(ROOT, a, a)) {
        return *answer;
    }
    const Parts p = partsOf(a);
    // a = sig * 2^t.  With M = sig * 2^64 (t even) or sig * 2^63 (t odd),
    // M lies in [2^126, 2^128) and a = M * 2^(2k), so sqrt(a) = sqrt(M) * 2^k
    // with sqrt(M) in [2^63, 2^64).
    const int t = p.exp - BIAS - 63;
    const bool even = (t & 1) == 0;
    const u128 m = static_cast<u128>(p.sig) << (even ? 64 : 63);
    const int kExp = even ? (t - 64) / 2 : (t - 63) / 2;
    // The integer square root: a double's estimate (good to about 2^-52),
    // one Newton step, then exact correction.
    // (m's double from its two halves: a 128-bit conversion is a library
    // call too.)
    const double estimate = static_cast<double>(static_cast<uint64_t>(m >> 64)) * 0x1p64 +
                            static_cast<double>(static_cast<uint64_t>(m));
    // A significand within 2^11 of its largest rounds the estimate to 2^128,
    // whose root 2^64 no 64-bit integer holds.
    const double root = __builtin_sqrt(estimate);
    uint64_t r = root >= 0x1p64 ? UINT64_MAX : static_cast<uint64_t>(root);
    if (r < INTEGER_BIT) {
        r = INTEGER_BIT;
    }
    r = static_cast<uint64_t>((static_cast<u128>(r) + divideNormalized(m, r).quotient) >> 1);
    while (static_cast<u128>(r) * r > m) {
        --r;
    }
    while (r != UINT64_MAX && static_cast<u128>(r + 1) * (r + 1) <= m) {
        ++r;
    }
    // sqrt(M) lies in [r, r + 1); past r + 1/2 exactly when M - r^2 > r (no
    // square root of a whole number lies exactly halfway).
    const u128 rem = m - static_cast<u128>(r) * r;
    const uint64_t lo = rem == 0 ? 0 : (rem > r ? INTEGER_BIT | 1 : 1);
    return roundPack(0, kExp + 63 + BIAS, r, lo);
}
