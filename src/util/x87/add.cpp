#include "util/x87/internals.h"

namespace x87 {

SoftExtended slowAdd(SoftExtended a, SoftExtended b, uint16_t flip) {
    if (const std::optional<SoftExtended> answer = special(SUM, a, b, flip)) {
        return *answer;
    }
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    y.negative = ((b.signAndExponent() ^ flip) & 0x8000) != 0;
    if (y.exp > x.exp || (y.exp == x.exp && y.sig > x.sig)) {
        const Parts t = x;
        x = y;
        y = t;
    }
    // Significands at bits 125..62 leave a carry bit above and 62 bits
    // below, far more than the rounding needs; what shifts out of the
    // smaller one is kept as a sticky bit 0.
    const u128 big = static_cast<u128>(x.sig) << 62;
    u128 small = static_cast<u128>(y.sig) << 62;
    const int d = x.exp - y.exp;
    if (d >= 127) {
        small = 1;
    } else if (d > 0) {
        const bool lost = (small & ((static_cast<u128>(1) << d) - 1)) != 0;
        small = (small >> d) | (lost ? 1 : 0);
    }
    const u128 sum = x.negative == y.negative ? big + small : big - small;
    if (sum == 0) {
        return signedZero(false);  // x - x is +0 in round to nearest
    }
    // big stands for x.sig * 2^(x.exp - BIAS - 63) = big * 2^(x.exp - BIAS - 125).
    return normaliseRound(signBits(x.negative), sum, x.exp - BIAS - 125);
}

}  // namespace x87
