#include "util/x87/internals.h"

namespace x87 {

SoftExtended slowMultiply(SoftExtended a, SoftExtended b) {
    if (const std::optional<SoftExtended> answer = special(PRODUCT, a, b)) {
        return *answer;
    }
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    // sig_x * sig_y * 2^(ex + ey - 2 BIAS - 126), exact in 128 bits.
    const u128 product = static_cast<u128>(x.sig) * y.sig;
    return normaliseRound(signBits(x.negative != y.negative), product, x.exp + y.exp - 2 * BIAS - 126);
}

}  // namespace x87
