#include "util/x87/internals.h"

using namespace x87;

// Sine and cosine, for the fixed-point tables only: accurate to a few units
// in the last place, computed with the type's own operations so that every
// machine gets the same bits.  The argument is reduced by multiples of pi/2
// held in three parts (each product k * part exact for the k a table
// needs), then a Taylor series of 14 terms on |x| <= pi/4 (its first
// omitted term is below 2^-80).

namespace {

const SoftExtended PI_2_HI = SoftExtended::fromBits(0x3FFF, 0xC90FDAA200000000ull);
const SoftExtended PI_2_MID = SoftExtended::fromBits(0x3FDD, 0x85A308D300000000ull);
const SoftExtended PI_2_LO = SoftExtended::fromBits(0x3FBA, 0x98CC51701B839A25ull);

// x reduced into [-pi/4, pi/4] and the quadrant, for |x| below 2^20.
SoftExtended reduce(SoftExtended x, int& quadrant) {
    const SoftExtended twoOverPi = SoftExtended::fromBits(0x3FFE, 0xA2F9836E4E44152Aull);
    const SoftExtended n = trunc(x * twoOverPi + (signbit(x) ? SoftExtended(-0.5) : SoftExtended(0.5)));
    quadrant = static_cast<int>(static_cast<long long>(n) & 3);
    return ((x - n * PI_2_HI) - n * PI_2_MID) - n * PI_2_LO;
}

SoftExtended sinSeries(SoftExtended x) {
    const SoftExtended x2 = x * x;
    SoftExtended term = x;
    SoftExtended sum = x;
    for (int i = 1; i <= 14; ++i) {
        term = -term * x2 / SoftExtended((2 * i) * (2 * i + 1));
        sum = sum + term;
    }
    return sum;
}

SoftExtended cosSeries(SoftExtended x) {
    const SoftExtended x2 = x * x;
    SoftExtended term = SoftExtended(1);
    SoftExtended sum = SoftExtended(1);
    for (int i = 1; i <= 14; ++i) {
        term = -term * x2 / SoftExtended((2 * i - 1) * (2 * i));
        sum = sum + term;
    }
    return sum;
}

bool tooLargeToReduce(SoftExtended x) { return (x.signAndExponent() & 0x7FFF) >= BIAS + 20; }

// The sine of a + quarterTurns * pi/2: a reduced, its quadrant moved on by
// the quarter turns (cos x = sin(x + pi/2)).
SoftExtended sineTurned(SoftExtended a, int quarterTurns) {
    if (!isfinite(a) || tooLargeToReduce(a)) {
        return isnan(a) ? quieted(a) : INDEFINITE;
    }
    int q = 0;
    const SoftExtended r = reduce(a, q);
    switch ((q + quarterTurns) & 3) {
    case 0: return sinSeries(r);
    case 1: return cosSeries(r);
    case 2: return -sinSeries(r);
    default: return -cosSeries(r);
    }
}

}  // namespace

SoftExtended sin(SoftExtended a) { return sineTurned(a, 0); }

SoftExtended cos(SoftExtended a) { return sineTurned(a, 1); }
