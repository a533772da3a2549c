#include "util/x87/internals.h"

namespace x87 {

namespace {

bool isSignalling(SoftExtended a) { return (a.significand() & QUIET_BIT) == 0; }

// An operand given back as the result, with the sign it came in with: a
// denormal as it is, a pseudo-denormal normalised (the same significand at
// exponent 1 is the same value).
SoftExtended asResult(SoftExtended x, bool negative) {
    int exp = x.signAndExponent() & 0x7FFF;
    if (exp == 0 && (x.significand() & INTEGER_BIT) != 0) {
        exp = 1;
    }
    return SoftExtended::fromBits(static_cast<uint16_t>(exp | signBits(negative)), x.significand());
}

// The NaN an operation with a NaN operand gives: a lone NaN, quieted; of
// two, a quiet one over a signalling one, else the larger significand.
SoftExtended propagate(SoftExtended a, SoftExtended b) {
    const bool aNaN = kindOf(a) == Kind::NaN;
    const bool bNaN = kindOf(b) == Kind::NaN;
    if (aNaN && bNaN) {
        if (isSignalling(a) != isSignalling(b)) {
            return quieted(isSignalling(a) ? b : a);
        }
        const uint64_t sa = a.significand() | QUIET_BIT;
        const uint64_t sb = b.significand() | QUIET_BIT;
        if (sa != sb) {
            return quieted(sa > sb ? a : b);
        }
        // Equal significands: the positive one.
        return quieted((a.signAndExponent() & 0x8000) == 0 ? a : b);
    }
    return quieted(aNaN ? a : b);
}

}  // namespace

std::optional<SoftExtended> specialAnswer(const Specials& rules, SoftExtended a, SoftExtended b, uint16_t flip) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        return INDEFINITE;
    }
    if (ka == Kind::NaN || kb == Kind::NaN) {
        return propagate(a, b);  // of one NaN given twice, that NaN quieted
    }
    const bool negA = signbit(a);
    const bool negB = ((b.signAndExponent() ^ flip) & 0x8000) != 0;
    if (rules.negativeInvalid && negA && ka != Kind::Zero) {
        return INDEFINITE;
    }
    switch (rules.byKind[static_cast<int>(ka)][static_cast<int>(kb)]) {
    case Answer::Compute:
        break;
    case Answer::Invalid:
        return INDEFINITE;
    case Answer::Infinity:
        return signedInfinity(negA != negB);
    case Answer::Zero:
        return signedZero(negA != negB);
    case Answer::First:
        return asResult(a, negA);
    case Answer::Second:
        return asResult(b, negB);
    case Answer::SumOfZeros:
        // -0 only when both are -0 (round to nearest).
        return signedZero(negA && negB);
    case Answer::SumOfInfinities:
        return negA == negB ? signedInfinity(negA) : INDEFINITE;
    }
    return std::nullopt;
}

}  // namespace x87
