// What the operations' own files share and the type's users do not see:
// operands taken apart, the default NaN, and the one routine for operands
// that are not finite nonzero numbers (special, below; unusual_operands.cpp).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "util/soft_extended.h"

namespace x87 {

using u128 = unsigned __int128;

// The x87's default NaN, the answer to every invalid operation (inf - inf,
// 0 * inf, 0 / 0, inf / inf, the square root of a negative number).
constexpr SoftExtended INDEFINITE = SoftExtended::fromBits(0xFFFF, 0xC000000000000000ull);

constexpr uint16_t signBits(bool negative) { return negative ? 0x8000 : 0; }
constexpr SoftExtended signedZero(bool negative) { return SoftExtended::fromBits(signBits(negative), 0); }
constexpr SoftExtended signedInfinity(bool negative) {
    return SoftExtended::fromBits(static_cast<uint16_t>(signBits(negative) | MAX_EXP), INTEGER_BIT);
}

constexpr SoftExtended quieted(SoftExtended a) {
    return SoftExtended::fromBits(a.signAndExponent(), a.significand() | QUIET_BIT);
}

// The order matters: the first three index the special-case tables.
enum class Kind { Zero, Finite, Infinite, NaN, Invalid };

inline Kind kindOf(SoftExtended a) {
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

// A finite nonzero value taken apart: |value| = sig * 2^(exp - BIAS - 63)
// with the integer bit of sig set.  exp may be below 1 for a denormal,
// which is normalised here.
struct Parts {
    bool negative;
    int exp;
    uint64_t sig;
};

inline Parts partsOf(SoftExtended a) {
    Parts p{(a.signAndExponent() & 0x8000) != 0, a.signAndExponent() & 0x7FFF, a.significand()};
    if (p.exp == 0) {
        // A denormal (or pseudo-denormal) counts with exponent 1.
        const int shift = std::countl_zero(p.sig);
        p.sig <<= shift;
        p.exp = 1 - shift;
    }
    return p;
}

// --- the special operands ----------------------------------------------------
//
// An operation's answers when an operand is a zero or an infinity, as a
// table by the kinds of its two operands; the invalid encodings and the
// NaNs are the same for every operation, before the table.

enum class Answer {
    Compute,          // both finite and nonzero: the operation's arithmetic
    Invalid,          // the default NaN
    Infinity,         // an infinity, negative when exactly one operand is
    Zero,             // a zero, negative when exactly one operand is
    First,            // the first operand, as it came in
    Second,           // the second operand, as it came in (a subtrahend negated)
    SumOfZeros,       // a zero, negative only when both are
    SumOfInfinities,  // the infinity, when both have its sign; else the default NaN
};

struct Specials {
    Answer byKind[3][3];   // [first operand][second]: zero, finite, infinite
    bool negativeInvalid;  // a negative operand other than a zero is invalid
};

constexpr Specials SUM = {{
    // second:   zero                 finite           infinite
    /* zero */   {Answer::SumOfZeros, Answer::Second,  Answer::Second},
    /* finite */ {Answer::First,      Answer::Compute, Answer::Second},
    /* inf */    {Answer::First,      Answer::First,   Answer::SumOfInfinities},
}, false};

constexpr Specials PRODUCT = {{
    // second:   zero             finite            infinite
    /* zero */   {Answer::Zero,    Answer::Zero,     Answer::Invalid},
    /* finite */ {Answer::Zero,    Answer::Compute,  Answer::Infinity},
    /* inf */    {Answer::Invalid, Answer::Infinity, Answer::Infinity},
}, false};

constexpr Specials QUOTIENT = {{
    // divisor:  zero              finite            infinite
    /* zero */   {Answer::Invalid,  Answer::Zero,     Answer::Zero},
    /* finite */ {Answer::Infinity, Answer::Compute,  Answer::Zero},
    /* inf */    {Answer::Infinity, Answer::Infinity, Answer::Invalid},
}, false};

// The square root's one operand is given as both, so only the diagonal is
// read: sqrt(+-0) = +-0, sqrt(+inf) = +inf, any other negative invalid.
constexpr Specials ROOT = {{
    {Answer::First,   Answer::Invalid, Answer::Invalid},
    {Answer::Invalid, Answer::Compute, Answer::Invalid},
    {Answer::Invalid, Answer::Invalid, Answer::First},
}, true};

// The table's answer for operands that are not both finite and nonzero
// (unusual_operands.cpp).
std::optional<SoftExtended> specialAnswer(const Specials& rules, SoftExtended a, SoftExtended b, uint16_t flip);

// The answer of an operation whose rules are `rules` where they give one;
// nothing where its own arithmetic must (Answer::Compute).  b comes in with
// its sign bit flipped by flip, as a subtrahend does, except that a NaN is
// passed on as it is.  Two finite nonzero operands are the inline part.
inline std::optional<SoftExtended> special(const Specials& rules, SoftExtended a, SoftExtended b,
                                           uint16_t flip = 0) {
    if (kindOf(a) == Kind::Finite && kindOf(b) == Kind::Finite && !(rules.negativeInvalid && signbit(a))) {
        return std::nullopt;
    }
    return specialAnswer(rules, a, b, flip);
}

}  // namespace x87
