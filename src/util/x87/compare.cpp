/*
 * Orders two values by kind, then sign, then magnitude, returning 2 when either is a NaN or
 * invalid encoding, so of the comparison operators only != holds.
 */
#include "util/x87/internals.h"

int x87::compare(SoftExtended a, SoftExtended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::NaN || kb == Kind::NaN || ka == Kind::Invalid || kb == Kind::Invalid) {
        return 2;
    }
    if (ka == Kind::Zero && kb == Kind::Zero) {
        return 0;
    }
    // A zero counts as non-negative whatever its sign bit, so -0 against -3 gives 1 here.
    const bool na = signbit(a) && ka != Kind::Zero;
    const bool nb = signbit(b) && kb != Kind::Zero;
    if (na != nb) {
        return na ? -1 : 1;
    }
    // Same sign: order the magnitudes (zero below everything).
    int magnitude = 0;
    if (ka == Kind::Zero) {
        magnitude = -1;
    } else if (kb == Kind::Zero) {
        magnitude = 1;
    } else {
        const Parts x = partsOf(a);
        const Parts y = partsOf(b);
        if (x.exp != y.exp) {
            magnitude = x.exp < y.exp ? -1 : 1;
        } else if (x.sig != y.sig) {
            magnitude = x.sig < y.sig ? -1 : 1;
        }
    }
    // Among negatives the larger magnitude is the lesser value: -3 against -2 turns 1 into -1.
    return na ? -magnitude : magnitude;
}
