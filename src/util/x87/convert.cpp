#include "util/x87/internals.h"

using namespace x87;

// --- in ----------------------------------------------------------------------

SoftExtended x87::slowFromFloat(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const int e = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t frac = bits & 0x7FFFFF;
    const uint16_t sign = signBits((bits >> 31) != 0);
    if (e == 0xFF) {
        // Loading a NaN quiets it, as FLD does.
        return SoftExtended::fromBits(static_cast<uint16_t>(sign | MAX_EXP),
                                      frac == 0 ? INTEGER_BIT
                                                : INTEGER_BIT | QUIET_BIT | (static_cast<uint64_t>(frac) << 40));
    }
    if (e == 0) {
        if (frac == 0) {
            return SoftExtended::fromBits(sign, 0);
        }
        const int shift = std::countl_zero(static_cast<uint64_t>(frac));
        // frac * 2^(-149), normalised.
        return SoftExtended::fromBits(static_cast<uint16_t>(sign | (BIAS - 149 + 63 - shift)),
                                      static_cast<uint64_t>(frac) << shift);
    }
    return SoftExtended::fromBits(static_cast<uint16_t>(sign | (e - 127 + BIAS)),
                                  INTEGER_BIT | (static_cast<uint64_t>(frac) << 40));
}

SoftExtended::SoftExtended(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int e = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
    const uint16_t sign = signBits((bits >> 63) != 0);
    if (e == 0x7FF) {
        *this = fromBits(static_cast<uint16_t>(sign | MAX_EXP),
                         frac == 0 ? INTEGER_BIT : INTEGER_BIT | QUIET_BIT | (frac << 11));
    } else if (e == 0) {
        if (frac == 0) {
            *this = fromBits(sign, 0);
        } else {
            const int shift = std::countl_zero(frac);
            // frac * 2^(-1074), normalised.
            *this = fromBits(static_cast<uint16_t>(sign | (BIAS - 1074 + 63 - shift)), frac << shift);
        }
    } else {
        *this = fromBits(static_cast<uint16_t>(sign | (e - 1023 + BIAS)), INTEGER_BIT | (frac << 11));
    }
}

SoftExtended::SoftExtended(long long v) {
    const bool negative = v < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    *this = SoftExtended(magnitude);
    if (negative) {
        se_ |= 0x8000;
    }
}

SoftExtended::SoftExtended(unsigned long long v) {
    if (v == 0) {
        return;
    }
    const int shift = std::countl_zero(static_cast<uint64_t>(v));
    *this = fromBits(static_cast<uint16_t>(BIAS + 63 - shift), static_cast<uint64_t>(v) << shift);
}

// --- out to float and double -------------------------------------------------

namespace {

// Rounds a finite nonzero value to a binary format with `precision`
// significand bits (the leading one included) and exponents from minExp
// (of the smallest normal) to maxExp; returns the biased exponent field and
// the fraction field, the fraction's leading bit dropped.
struct Narrow {
    uint64_t exponentField;
    uint64_t fraction;
    bool infinite;
};

Narrow narrow(const Parts& p, int precision, int minExp, int maxExp) {
    // The value is sig * 2^(e - 63), e the unbiased exponent.
    int e = p.exp - BIAS;
    int drop = 64 - precision;
    bool denormal = false;
    if (e < minExp) {
        drop += minExp - e;
        denormal = true;
    }
    uint64_t kept;
    bool roundBit;
    bool sticky;
    if (drop >= 65) {
        kept = 0;
        roundBit = false;
        sticky = true;
    } else if (drop == 64) {
        kept = 0;
        roundBit = (p.sig & INTEGER_BIT) != 0;
        sticky = (p.sig & ~INTEGER_BIT) != 0;
    } else {
        kept = p.sig >> drop;
        roundBit = ((p.sig >> (drop - 1)) & 1) != 0;
        sticky = (p.sig & ((1ull << (drop - 1)) - 1)) != 0;
    }
    if (roundBit && (sticky || (kept & 1) != 0)) {
        ++kept;
    }
    const uint64_t leading = 1ull << (precision - 1);
    if (denormal) {
        // kept counts units of the smallest denormal; reaching `leading` is
        // the smallest normal.
        if (kept >= leading) {
            return {1, kept - leading, false};
        }
        return {0, kept, false};
    }
    if (kept >= (leading << 1)) {
        kept >>= 1;
        ++e;
    }
    if (e > maxExp) {
        return {0, 0, true};
    }
    return {static_cast<uint64_t>(e - minExp + 1), kept - leading, false};
}

// The value in a binary format of PRECISION significand bits (the leading
// one included, not stored) and exponents MIN_EXP to MAX_EXP, as the x87
// stores it: NaNs quieted with their payload's top bits, the invalid
// encodings as the default NaN, finite values rounded to nearest.
template <typename Raw, int PRECISION, int MIN_EXP, int MAX_EXP>
Raw narrowBits(SoftExtended a) {
    constexpr int FRACTION = PRECISION - 1;
    constexpr Raw SIGN = Raw{1} << (sizeof(Raw) * 8 - 1);
    constexpr Raw FRACTION_MASK = (Raw{1} << FRACTION) - 1;
    constexpr Raw ALL_ONES_EXPONENT = (SIGN - 1) & ~FRACTION_MASK;
    constexpr Raw QUIET = Raw{1} << (FRACTION - 1);
    const Raw sign = (a.signAndExponent() & 0x8000) != 0 ? SIGN : 0;
    switch (kindOf(a)) {
    case Kind::Zero:
        return sign;
    case Kind::Infinite:
        return sign | ALL_ONES_EXPONENT;
    case Kind::NaN:
        return sign | ALL_ONES_EXPONENT | QUIET |
               (static_cast<Raw>(a.significand() >> (64 - PRECISION)) & FRACTION_MASK);
    case Kind::Invalid:
        return SIGN | ALL_ONES_EXPONENT | QUIET;
    case Kind::Finite:
        break;
    }
    const Narrow n = narrow(partsOf(a), PRECISION, MIN_EXP, MAX_EXP);
    if (n.infinite) {
        return sign | ALL_ONES_EXPONENT;
    }
    return sign | static_cast<Raw>(n.exponentField << FRACTION) | static_cast<Raw>(n.fraction);
}

}  // namespace

float x87::slowToFloat(SoftExtended a) { return std::bit_cast<float>(narrowBits<uint32_t, 24, -126, 127>(a)); }

SoftExtended::operator double() const { return std::bit_cast<double>(narrowBits<uint64_t, 53, -1022, 1023>(*this)); }

// --- out to the integers, and truncation -------------------------------------

namespace {

// Truncation toward zero into a signed integer of `bits` bits; the lowest
// value for anything out of range or not a number.
long long truncateTo(SoftExtended a, int bits) {
    const long long lowest = bits == 64 ? INT64_MIN : -(1ll << (bits - 1));
    const Kind k = kindOf(a);
    if (k == Kind::Zero) {
        return 0;
    }
    if (k != Kind::Finite) {
        return lowest;
    }
    const Parts p = partsOf(a);
    const int e = p.exp - BIAS;  // |a| = sig * 2^(e - 63)
    if (e < 0) {
        return 0;
    }
    if (e >= 64) {
        return lowest;
    }
    const uint64_t magnitude = p.sig >> (63 - e);
    const uint64_t limit = 1ull << (bits - 1);
    if (p.negative) {
        return magnitude <= limit ? static_cast<long long>(0 - magnitude) : lowest;
    }
    return magnitude < limit ? static_cast<long long>(magnitude) : lowest;
}

}  // namespace

SoftExtended::operator long long() const { return truncateTo(*this, 64); }
SoftExtended::operator int() const { return static_cast<int>(truncateTo(*this, 32)); }
SoftExtended::operator short() const { return static_cast<short>(truncateTo(*this, 16)); }

SoftExtended trunc(SoftExtended a) {
    const Kind k = kindOf(a);
    if (k == Kind::NaN) {
        return quieted(a);
    }
    if (k == Kind::Invalid) {
        return INDEFINITE;
    }
    if (k != Kind::Finite) {
        return a;
    }
    const int e = (a.signAndExponent() & 0x7FFF) - BIAS;
    if (e >= 63) {
        return a;
    }
    if (e < 0) {
        return signedZero((a.signAndExponent() & 0x8000) != 0);
    }
    const uint64_t fractionBits = (1ull << (63 - e)) - 1;
    return SoftExtended::fromBits(a.signAndExponent(), a.significand() & ~fractionBits);
}
