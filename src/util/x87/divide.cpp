#include "util/x87/internals.h"
#include "util/x87/long_division.h"

using namespace x87;

namespace {

// (a * 2^ea) / (b * 2^eb) for significands a, b with their top bits set,
// exponents as in Parts, rounded.
//
// With N = a * 2^64 when a < b and a * 2^63 otherwise, the quotient
// Q = floor(N / b) lies in [2^63, 2^64): the 64 bits the result keeps,
// and the remainder R = N - Q b decides the rounding (above, at or below
// half of b).  Q is estimated in double from both significands' top 53
// bits and the reciprocal of b's (relative error below 3 * 2^-52, so
// within 2^14 of the exact quotient); R0 = N - Q0 b from the 128-bit
// product is then below 2^78 in magnitude, and R0 / b rounded to the
// nearest integer (in integers, with the same reciprocal), gives Q0 plus
// that, which is Q or Q + 1; a negative remainder says which.
SoftExtended quotient(uint16_t sign, int ea, uint64_t a, int eb, uint64_t b) {
    // (Which of the two N is follows no pattern: no branch on it.)
    const unsigned atLeast = a >= b ? 1u : 0u;
    // One division, for the reciprocal both estimates use.
    const double reciprocal = 1.0 / top53(b);
    const uint64_t q0 = estimateToInteger(top53(a) * powerOfTwo(64 - static_cast<int>(atLeast)) * reciprocal);
    const unsigned __int128 n = static_cast<unsigned __int128>(a) << (64 - atLeast);
    const __int128 r0 = static_cast<__int128>(n - static_cast<unsigned __int128>(q0) * b);
    // reciprocal is 2^11 / b to within 2^-52.
    const int64_t step = nearestQuotient(r0, static_cast<int64_t>(reciprocal * 0x1p84));
    const __int128 r = r0 - static_cast<__int128>(step) * static_cast<__int128>(b);
    // One too many where the remainder came out negative: all ones then
    // (no branch: which it is follows no pattern).
    const uint64_t over = static_cast<uint64_t>(r >> 127);
    const uint64_t q = q0 + static_cast<uint64_t>(step) + over;
    const uint64_t rest = static_cast<uint64_t>(r) + (b & over);
    // rest against b / 2 (without the carry of 2 rest): the rounding bit
    // from half on, a sticky bit for anything but exactly half or nothing.
    const uint64_t half = b - rest;
    const uint64_t lo = (rest >= half ? INTEGER_BIT : 0) | static_cast<uint64_t>(rest != half && rest != 0);
    // a / b = Q * 2^(ea - eb - 64 + atLeast).
    return roundPack(sign, ea - eb + BIAS - 1 + static_cast<int>(atLeast), q, lo);
}

}  // namespace

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const uint16_t sign = (a.signAndExponent() ^ b.signAndExponent()) & 0x8000;
    if (normal(a.signAndExponent(), a.significand()) && normal(b.signAndExponent(), b.significand())) {
        return quotient(sign, a.signAndExponent() & 0x7FFF, a.significand(), b.signAndExponent() & 0x7FFF,
                        b.significand());
    }
    if (const std::optional<SoftExtended> answer = special(QUOTIENT, a, b)) {
        return *answer;
    }
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    return quotient(sign, x.exp, x.sig, y.exp, y.sig);
}
