#include "util/soft_extended.h"

namespace {

using u128 = unsigned __int128;

constexpr int BIAS = 16383;
constexpr int MAX_EXP = 0x7FFF;
constexpr uint64_t INTEGER_BIT = 0x8000000000000000ull;
constexpr uint64_t QUIET_BIT = 0x4000000000000000ull;

constexpr uint64_t DIGIT = 1ull << 32;  // the long division's digit base

// One 32-bit digit of (u * 2^32 + next) / d, d = dHigh * 2^32 + dLow with
// its top bit set and u below d.  The estimate from the divisor's high
// digit is at most two too large; the tests bring it down (q < 2^32 first,
// so the product fits in 64 bits).
uint64_t quotientDigit(uint64_t u, uint64_t next, uint64_t dHigh, uint64_t dLow) {
    uint64_t q = u / dHigh;
    uint64_t rest = u - q * dHigh;
    while (q >= DIGIT || q * dLow > DIGIT * rest + next) {
        --q;
        rest += dHigh;
        if (rest >= DIGIT) {
            break;
        }
    }
    return q;
}

// n / d and n % d for a divisor with its top bit set, so that the quotient
// has at most 65 bits.  The compiler's 128-bit division is a library call
// that handles every divisor; this is long division in 32-bit digits
// (Knuth's algorithm D, in the form of Hacker's Delight's divlu), two
// 64-bit hardware divisions where a machine has them.
struct QuotientRemainder {
    u128 quotient;
    uint64_t remainder;
};

QuotientRemainder divideNormalized(u128 n, uint64_t d) {
    uint64_t u1 = static_cast<uint64_t>(n >> 64);
    const uint64_t u0 = static_cast<uint64_t>(n);
    // d >= 2^63 > u1 / 2: the quotient's 65th bit, then u1 < d.
    const bool top = u1 >= d;
    if (top) {
        u1 -= d;
    }
    const uint64_t dHigh = d >> 32;
    const uint64_t dLow = d & 0xFFFFFFFFu;
    const uint64_t nHigh = u0 >> 32;
    const uint64_t nLow = u0 & 0xFFFFFFFFu;
    const uint64_t q1 = quotientDigit(u1, nHigh, dHigh, dLow);
    // The partial remainder, below d; the arithmetic wraps to it exactly.
    const uint64_t partial = u1 * DIGIT + nHigh - q1 * d;
    const uint64_t q0 = quotientDigit(partial, nLow, dHigh, dLow);
    const uint64_t remainder = partial * DIGIT + nLow - q0 * d;
    const u128 quotient = (static_cast<u128>(top ? 1 : 0) << 64) | (q1 * DIGIT + q0);
    return {quotient, remainder};
}

// The x87's default NaN, the answer to every invalid operation (inf - inf,
// 0 * inf, 0 / 0, inf / inf, the square root of a negative number).
constexpr SoftExtended INDEFINITE = SoftExtended::fromBits(0xFFFF, 0xC000000000000000ull);

// A finite nonzero value taken apart: |value| = sig * 2^(exp - BIAS - 63)
// with the integer bit of sig set.  exp may be below 1 for a denormal,
// which is normalised here.
struct Parts {
    bool negative;
    int exp;
    uint64_t sig;
};

enum class Kind { Zero, Finite, Infinite, NaN, Invalid };

Kind kindOf(SoftExtended a) {
    const int e = a.signAndExponent() & 0x7FFF;
    const uint64_t s = a.significand();
    if (e == MAX_EXP) {
        if ((s & INTEGER_BIT) == 0) {
            return Kind::Invalid;  // pseudo-infinity or pseudo-NaN
        }
        return s == INTEGER_BIT ? Kind::Infinite : Kind::NaN;
    }
    if (e == 0) {
        return s == 0 ? Kind::Zero : Kind::Finite;
    }
    // An unnormal (exponent set, integer bit clear) is an invalid operand.
    return (s & INTEGER_BIT) != 0 ? Kind::Finite : Kind::Invalid;
}

Parts partsOf(SoftExtended a) {
    Parts p{(a.signAndExponent() & 0x8000) != 0, a.signAndExponent() & 0x7FFF, a.significand()};
    if (p.exp == 0) {
        // A denormal (or pseudo-denormal) counts with exponent 1.
        const int shift = std::countl_zero(p.sig);
        p.sig <<= shift;
        p.exp = 1 - shift;
    }
    return p;
}

constexpr SoftExtended signedZero(bool negative) { return SoftExtended::fromBits(negative ? 0x8000 : 0, 0); }
constexpr SoftExtended signedInfinity(bool negative) {
    return SoftExtended::fromBits(negative ? 0xFFFF : 0x7FFF, INTEGER_BIT);
}

SoftExtended quieted(SoftExtended a) { return SoftExtended::fromBits(a.signAndExponent(), a.significand() | QUIET_BIT); }

bool isSignalling(SoftExtended a) { return (a.significand() & QUIET_BIT) == 0; }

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

// Rounds (hi + lo / 2^64) * 2^(exp - BIAS - 63), hi with its top bit set,
// to the format: nearest, ties to even; gradual underflow into denormals,
// overflow to infinity.  lo holds every bit below hi, its lowest bit
// standing for any nonzero bits further down.
SoftExtended roundPack(bool negative, int exp, uint64_t hi, uint64_t lo) {
    const uint16_t sign = negative ? 0x8000 : 0;
    if (exp <= 0) {
        // Below the smallest normal: shift right into the denormal
        // position first, then round once there.
        const int shift = 1 - exp;
        if (shift >= 128) {
            lo = (hi | lo) != 0 ? 1 : 0;
            hi = 0;
        } else {
            const u128 whole = (static_cast<u128>(hi) << 64) | lo;
            const u128 kept = whole >> shift;
            const bool lost = (whole & ((static_cast<u128>(1) << shift) - 1)) != 0;
            hi = static_cast<uint64_t>(kept >> 64);
            lo = static_cast<uint64_t>(kept) | (lost ? 1 : 0);
        }
        const bool roundBit = (lo & INTEGER_BIT) != 0;
        const bool sticky = (lo & ~INTEGER_BIT) != 0;
        if (roundBit && (sticky || (hi & 1) != 0)) {
            ++hi;  // into the integer bit: the smallest normal, exponent 1
        }
        return SoftExtended::fromBits(static_cast<uint16_t>(sign | ((hi & INTEGER_BIT) != 0 ? 1 : 0)), hi);
    }
    const bool roundBit = (lo & INTEGER_BIT) != 0;
    const bool sticky = (lo & ~INTEGER_BIT) != 0;
    if (roundBit && (sticky || (hi & 1) != 0)) {
        if (++hi == 0) {
            hi = INTEGER_BIT;
            ++exp;
        }
    }
    if (exp >= MAX_EXP) {
        return signedInfinity(negative);
    }
    return SoftExtended::fromBits(static_cast<uint16_t>(sign | exp), hi);
}

// Rounds x * 2^k, x nonzero, to the format.
SoftExtended normaliseRound(bool negative, u128 x, int k) {
    const uint64_t top = static_cast<uint64_t>(x >> 64);
    const int p = top != 0 ? 127 - std::countl_zero(top) : 63 - std::countl_zero(static_cast<uint64_t>(x));
    const u128 t = x << (127 - p);
    // x = (hi + lo / 2^64) * 2^(p - 63), so the value has exponent p + k.
    return roundPack(negative, p + k + BIAS, static_cast<uint64_t>(t >> 64), static_cast<uint64_t>(t));
}

SoftExtended addMagnitudes(SoftExtended a, SoftExtended b, bool subtract) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    const bool negA = (a.signAndExponent() & 0x8000) != 0;
    const bool negB = ((b.signAndExponent() & 0x8000) != 0) != subtract;
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        return INDEFINITE;
    }
    if (ka == Kind::NaN || kb == Kind::NaN) {
        return propagate(a, b);
    }
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        if (ka == Kind::Infinite && kb == Kind::Infinite) {
            return negA == negB ? signedInfinity(negA) : INDEFINITE;
        }
        return ka == Kind::Infinite ? signedInfinity(negA) : signedInfinity(negB);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) {
        if (ka == Kind::Zero && kb == Kind::Zero) {
            // -0 only when both are -0 (round to nearest).
            return signedZero(negA && negB);
        }
        // The other operand unchanged, with its sign as it enters.
        const SoftExtended other = ka == Kind::Zero ? b : a;
        const bool negative = ka == Kind::Zero ? negB : negA;
        if ((other.signAndExponent() & 0x7FFF) == 0) {
            // A denormal stays as it is (or a pseudo-denormal is normalised).
            const Parts p = partsOf(other);
            return roundPack(negative, p.exp, p.sig, 0);
        }
        return SoftExtended::fromBits(static_cast<uint16_t>((other.signAndExponent() & 0x7FFF) | (negative ? 0x8000 : 0)),
                                      other.significand());
    }
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    x.negative = negA;
    y.negative = negB;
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
    return normaliseRound(x.negative, sum, x.exp - BIAS - 125);
}

}  // namespace

SoftExtended SoftExtended::slowFromFloat(float v) {
    SoftExtended result;
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const bool negative = (bits >> 31) != 0;
    const int e = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t frac = bits & 0x7FFFFF;
    const uint16_t sign = negative ? 0x8000 : 0;
    if (e == 0xFF) {
        // Loading a NaN quiets it, as FLD does.
        result = fromBits(static_cast<uint16_t>(sign | MAX_EXP),
                         frac == 0 ? INTEGER_BIT : INTEGER_BIT | QUIET_BIT | (static_cast<uint64_t>(frac) << 40));
    } else if (e == 0) {
        if (frac == 0) {
            result = fromBits(sign, 0);
        } else {
            const int shift = std::countl_zero(static_cast<uint64_t>(frac));
            // frac * 2^(-149), normalised.
            result = fromBits(static_cast<uint16_t>(sign | (BIAS - 149 + 63 - shift)),
                             static_cast<uint64_t>(frac) << shift);
        }
    } else {
        result = fromBits(static_cast<uint16_t>(sign | (e - 127 + BIAS)),
                         INTEGER_BIT | (static_cast<uint64_t>(frac) << 40));
    }
    return result;
}

SoftExtended::SoftExtended(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = (bits >> 63) != 0;
    const int e = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
    const uint16_t sign = negative ? 0x8000 : 0;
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

float SoftExtended::slowToFloat() const { return std::bit_cast<float>(narrowBits<uint32_t, 24, -126, 127>(*this)); }

SoftExtended::operator double() const { return std::bit_cast<double>(narrowBits<uint64_t, 53, -1022, 1023>(*this)); }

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

SoftExtended SoftExtended::slowAdd(SoftExtended a, SoftExtended b, bool subtract) {
    return addMagnitudes(a, b, subtract);
}

SoftExtended SoftExtended::slowMultiply(SoftExtended a, SoftExtended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    const bool negative = ((a.signAndExponent() ^ b.signAndExponent()) & 0x8000) != 0;
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        return INDEFINITE;
    }
    if (ka == Kind::NaN || kb == Kind::NaN) {
        return propagate(a, b);
    }
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        return ka == Kind::Zero || kb == Kind::Zero ? INDEFINITE : signedInfinity(negative);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) {
        return signedZero(negative);
    }
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    // sig_x * sig_y * 2^(ex + ey - 2 BIAS - 126), exact in 128 bits.
    const u128 product = static_cast<u128>(x.sig) * y.sig;
    return normaliseRound(negative, product, x.exp + y.exp - 2 * BIAS - 126);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    const bool negative = ((a.signAndExponent() ^ b.signAndExponent()) & 0x8000) != 0;
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        return INDEFINITE;
    }
    if (ka == Kind::NaN || kb == Kind::NaN) {
        return propagate(a, b);
    }
    if (ka == Kind::Infinite) {
        return kb == Kind::Infinite ? INDEFINITE : signedInfinity(negative);
    }
    if (kb == Kind::Infinite) {
        return signedZero(negative);
    }
    if (kb == Kind::Zero) {
        return ka == Kind::Zero ? INDEFINITE : signedInfinity(negative);
    }
    if (ka == Kind::Zero) {
        return signedZero(negative);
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
    const bool inexact = r != 0;
    // Shifted up so its leading bit is bit 127 (by at least 61 places), the
    // quotient leaves room below for the sticky bit.
    const uint64_t top = static_cast<uint64_t>(q >> 64);
    const int lead = top != 0 ? 64 + (63 - std::countl_zero(top)) : 63 - std::countl_zero(static_cast<uint64_t>(q));
    u128 t = q << (127 - lead);
    if (inexact) {
        t |= 1;
    }
    // a / b = q * 2^(ex - ey - 65), and q = (hi + lo / 2^64) * 2^(lead - 63).
    return roundPack(negative, lead + x.exp - y.exp - 65 + BIAS, static_cast<uint64_t>(t >> 64),
                     static_cast<uint64_t>(t));
}

SoftExtended sqrt(SoftExtended a) {
    const Kind k = kindOf(a);
    const bool negative = (a.signAndExponent() & 0x8000) != 0;
    if (k == Kind::Invalid) {
        return INDEFINITE;
    }
    if (k == Kind::NaN) {
        return quieted(a);
    }
    if (k == Kind::Zero) {
        return a;  // sqrt(-0) = -0
    }
    if (negative) {
        return INDEFINITE;
    }
    if (k == Kind::Infinite) {
        return a;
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
    return roundPack(false, kExp + 63 + BIAS, r, lo);
}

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

int SoftExtended::compare(SoftExtended a, SoftExtended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::NaN || kb == Kind::NaN || ka == Kind::Invalid || kb == Kind::Invalid) {
        return 2;
    }
    if (ka == Kind::Zero && kb == Kind::Zero) {
        return 0;
    }
    const bool na = (a.se_ & 0x8000) != 0 && ka != Kind::Zero;
    const bool nb = (b.se_ & 0x8000) != 0 && kb != Kind::Zero;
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
    return na ? -magnitude : magnitude;
}

// --- sine and cosine ---------------------------------------------------------
//
// For the fixed-point tables only: accurate to a few units in the last
// place, computed with the operations above so that every machine gets the
// same bits.  The argument is reduced by multiples of pi/2 held in three
// parts (each product k * part exact for the k a table needs), then a
// Taylor series of 14 terms on |x| <= pi/4 (its first omitted term is below
// 2^-80).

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

}  // namespace

SoftExtended sin(SoftExtended a) {
    if (!isfinite(a) || tooLargeToReduce(a)) {
        return isnan(a) ? quieted(a) : INDEFINITE;
    }
    int q = 0;
    const SoftExtended r = reduce(a, q);
    switch (q) {
    case 0: return sinSeries(r);
    case 1: return cosSeries(r);
    case 2: return -sinSeries(r);
    default: return -cosSeries(r);
    }
}

SoftExtended cos(SoftExtended a) {
    if (!isfinite(a) || tooLargeToReduce(a)) {
        return isnan(a) ? quieted(a) : INDEFINITE;
    }
    int q = 0;
    const SoftExtended r = reduce(a, q);
    switch (q) {
    case 0: return cosSeries(r);
    case 1: return -sinSeries(r);
    case 2: return -cosSeries(r);
    default: return sinSeries(r);
    }
}
