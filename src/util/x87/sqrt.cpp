#include "util/x87/internals.h"
#include "util/x87/long_division.h"

using namespace x87;

namespace {

// The square root of sig * 2^(exp - BIAS - 63), sig with its top bit set,
// rounded.
//
// With M = sig * 2^64 (t = exp - BIAS - 63 even) or sig * 2^63 (t odd), M
// lies in [2^126, 2^128) and the value is M * 2^(2k), so its root is
// sqrt(M) * 2^k with sqrt(M) in [2^63, 2^64).  The integer root r =
// floor(sqrt(M)) is estimated in double from sig's top 53 bits (within
// 2^13), then one Newton step r0 + (M - r0^2) / (2 r0), its quotient
// through a reciprocal of the estimate, rounded to the nearest integer:
// within one of sqrt(M), since the step leaves an error of about
// e^2 / (2 r0) < 2^-37.  M - r^2 then says
// which of the two it is, and where sqrt(M) lies in [r, r + 1): past
// r + 1/2 exactly when M - r^2 > r (no root of a whole number lies exactly
// halfway).
SoftExtended root(int exp, uint64_t sig) {
    // (t's parity follows no pattern: no branch on it.)
    const int t = exp - BIAS - 63;
    const int odd = t & 1;
    const unsigned __int128 m = static_cast<unsigned __int128>(sig) << (64 - odd);
    const int k = (t - 64 + odd) / 2;
    // sqrt(top53(sig) * 2^11 * 2^64 or 2^63), the scale folded into the root.
    const double estimate = __builtin_sqrt(top53(sig) * powerOfTwo(11 - odd)) * 0x1p32;
    const uint64_t r0 = estimateToInteger(estimate);
    const __int128 e0 = static_cast<__int128>(m - static_cast<unsigned __int128>(r0) * r0);
    // 2^95 / (2 r0), from the estimate, while r0 and e0 are made.
    const int64_t step = nearestQuotient(e0, static_cast<int64_t>(0x1p94 / estimate));
    // r0 + step lies within one of sqrt(M) < 2^64, so it is at most 2^64
    // (which only a step up from near the top can give: held at 2^64 - 1,
    // as the root then is).
    unsigned __int128 r = static_cast<unsigned __int128>(r0) + static_cast<unsigned __int128>(static_cast<__int128>(step));
    if (r >> 64 != 0) {
        r = UINT64_MAX;
    }
    const __int128 rem = static_cast<__int128>(m - r * r);
    // One too many where the remainder came out negative (no branch).
    const uint64_t over = static_cast<uint64_t>(rem >> 127);
    const uint64_t rootBits = static_cast<uint64_t>(r) + over;
    // M - (r - 1)^2 = M - r^2 + 2 r - 1.
    const unsigned __int128 rest =
        static_cast<unsigned __int128>(rem) + ((2 * r - 1) & static_cast<unsigned __int128>(static_cast<__int128>(rem >> 127)));
    const uint64_t lo = rest == 0 ? 0 : (rest > rootBits ? INTEGER_BIT | 1 : 1);
    return roundPack(0, k + 63 + BIAS, rootBits, lo);
}

}  // namespace

SoftExtended sqrt(SoftExtended a) {
    if (normal(a.signAndExponent(), a.significand()) && !signbit(a)) {
        return root(a.signAndExponent(), a.significand());
    }
    if (const std::optional<SoftExtended> answer = special(ROOT, a, a)) {
        return *answer;
    }
    const Parts p = partsOf(a);
    return root(p.exp, p.sig);
}
