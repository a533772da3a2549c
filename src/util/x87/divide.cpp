#include "util/x87/internals.h"
#include "util/x87/long_division.h"

using namespace x87;

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (const std::optional<SoftExtended> answer = special(QUOTIENT, a, b)) {
        return *answer;
    }
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    // q = sig_x * 2^65 / sig_y lies in (2^64, 2^66): at least 65 exact
    // bits, one past the rounding position; the remainder says whether
    // anything lies below them.
    // (The dividend would need 129 bits: divide sig_x * 2^64, then take one
    // more quotient bit from the doubled remainder.)
    const QuotientRemainder qr = divideNormalized(static_cast<u128>(x.sig) << 64, y.sig);
    u128 q = qr.quotient << 1;
    u128 r = static_cast<u128>(qr.remainder) << 1;
    if (r >= y.sig) {
        q |= 1;
        r -= y.sig;
    }
    // Shifted up 61 places (the quotient's leading bit to 125 or 126), it
    // leaves room below for the sticky bit.
    // a / b = q * 2^(ex - ey - 65).
    return normaliseRound(signBits(x.negative != y.negative), (q << 61) | (r != 0 ? 1 : 0), x.exp - y.exp - 126);
}
