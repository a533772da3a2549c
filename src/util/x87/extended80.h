// The type itself: SoftExtended holds an x87 80-bit value as its encoding
// and has the interface Extended has on every machine.  What it computes
// is in the files beside this one, a group of operations to a file:
//   add       sums and differences       multiply  products
//   divide    quotients                  sqrt      square roots
//   convert   from and to float, double and the integers; trunc
//   compare   the ordering               trig      sine and cosine
// (with a .h where the group has an inline common case).  Every result
// goes through the one rounding, round_pack; every operand that is not a
// finite nonzero number through the one special-operand routine, special
// in internals.h with unusual_operands.cpp; long_division.h is the division the
// quotient and the square root share.
//
// Include util/soft_extended.h, not this: the inline operations the type's
// operators call are defined in the headers it includes after this one.
#pragma once

#include <cstdint>

class SoftExtended;

namespace x87 {

// The encoding's fields.
constexpr int BIAS = 16383;
constexpr int MAX_EXP = 0x7FFF;
constexpr uint64_t INTEGER_BIT = 0x8000000000000000ull;
constexpr uint64_t QUIET_BIT = 0x4000000000000000ull;

// A normal number: exponent 1..7FFEh with the integer bit set.
constexpr bool normal(uint16_t se, uint64_t sig) {
    return static_cast<unsigned>((se & 0x7FFF) - 1) < 0x7FFEu && (sig >> 63) != 0;
}

// a + (b with its sign bit flipped by flip): flip 0 adds, 8000h subtracts.
inline SoftExtended add(SoftExtended a, SoftExtended b, uint16_t flip);
inline SoftExtended multiply(SoftExtended a, SoftExtended b);
// -1, 0, 1 for less, equal, greater; 2 for unordered.
int compare(SoftExtended a, SoftExtended b);

}  // namespace x87

class SoftExtended {
public:
    // What tells this type from the x87's own (util/vec3.h's shortcuts).
    static constexpr bool software = true;

    constexpr SoftExtended() = default;
    SoftExtended(float v);  // inline, convert.h
    SoftExtended(double v);
    SoftExtended(int v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long long v);
    SoftExtended(unsigned v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long long v);

    // Correctly rounded, ties to even, as FST m32 / m64 store; NaNs keep
    // their sign and top payload bits and come out quiet.
    explicit operator float() const;  // inline, convert.h
    explicit operator double() const;
    // Truncated toward zero, as a C++ conversion does; a value out of the
    // type's range or a NaN gives the type's lowest value, the x87's
    // "integer indefinite".
    explicit operator long long() const;
    explicit operator long() const { return static_cast<long>(static_cast<long long>(*this)); }
    explicit operator int() const;
    explicit operator short() const;

    static constexpr SoftExtended fromBits(uint16_t signAndExponent, uint64_t significand) {
        SoftExtended e;
        e.se_ = signAndExponent;
        e.sig_ = significand;
        return e;
    }
    constexpr uint16_t signAndExponent() const { return se_; }
    constexpr uint64_t significand() const { return sig_; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return x87::add(a, b, 0); }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return x87::add(a, b, 0x8000); }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return x87::multiply(a, b); }
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    // Negation flips the sign bit and nothing else, NaNs included (FCHS).
    friend constexpr SoftExtended operator-(SoftExtended a) { return fromBits(a.se_ ^ 0x8000u, a.sig_); }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered with everything, +0 == -0.
    friend bool operator==(SoftExtended a, SoftExtended b) { return x87::compare(a, b) == 0; }
    friend bool operator!=(SoftExtended a, SoftExtended b) { return x87::compare(a, b) != 0; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return x87::compare(a, b) == -1; }
    friend bool operator<=(SoftExtended a, SoftExtended b) {
        const int c = x87::compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>(SoftExtended a, SoftExtended b) { return x87::compare(a, b) == 1; }
    friend bool operator>=(SoftExtended a, SoftExtended b) {
        const int c = x87::compare(a, b);
        return c == 1 || c == 0;
    }

    friend SoftExtended sqrt(SoftExtended a);
    friend constexpr SoftExtended fabs(SoftExtended a) { return fromBits(a.se_ & 0x7FFFu, a.sig_); }
    friend SoftExtended trunc(SoftExtended a);
    friend SoftExtended sin(SoftExtended a);
    friend SoftExtended cos(SoftExtended a);
    friend constexpr bool isnan(SoftExtended a) {
        return (a.se_ & 0x7FFF) == 0x7FFF && a.sig_ != x87::INTEGER_BIT;
    }
    friend constexpr bool isinf(SoftExtended a) {
        return (a.se_ & 0x7FFF) == 0x7FFF && a.sig_ == x87::INTEGER_BIT;
    }
    friend constexpr bool isfinite(SoftExtended a) { return (a.se_ & 0x7FFF) != 0x7FFF; }
    friend constexpr bool signbit(SoftExtended a) { return (a.se_ & 0x8000) != 0; }

private:
    uint64_t sig_ = 0;
    uint16_t se_ = 0;
};
