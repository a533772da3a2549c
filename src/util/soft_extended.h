// The x87's 80-bit extended format in software, for machines whose long
// double is some other format (aarch64 and WebAssembly: 128-bit; MSVC and
// Apple's arm64: 64-bit).  Every operation gives the bits the x87 gives with
// 64-bit precision control and rounding to nearest, ties to even (the state
// every x86 program starts in), so a run computes the same numbers on every
// machine.
//
// Layout, as the x87 stores it: a sign, a 15-bit exponent biased by 16383,
// and a 64-bit significand whose top bit (the integer bit) is explicit.
//   exponent 1..7FFEh, integer bit 1:  normal,   sig * 2^(exp - 16383 - 63)
//   exponent 0,        integer bit 0:  denormal, sig * 2^(1 - 16383 - 63)
//   exponent 7FFFh,    sig 8000...0:   infinity
//   exponent 7FFFh,    other sigs:     NaN; bit 62 set is quiet
// Only integer arithmetic is used: 64-bit significands, 128-bit products,
// quotients and square roots, each result rounded once from its exact value
// (or from enough of it and a sticky bit), never through a wider format.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

class SoftExtended {
public:
    constexpr SoftExtended() = default;
    SoftExtended(float v);
    SoftExtended(double v);
    SoftExtended(int v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long long v);
    SoftExtended(unsigned v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long long v);

    // Correctly rounded, ties to even, as FST m32 / m64 store; NaNs keep
    // their sign and top payload bits and come out quiet.
    explicit operator float() const;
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

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    // Negation flips the sign bit and nothing else, NaNs included (FCHS).
    friend constexpr SoftExtended operator-(SoftExtended a) { return fromBits(a.se_ ^ 0x8000u, a.sig_); }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered with everything, +0 == -0.
    friend bool operator==(SoftExtended a, SoftExtended b) { return compare(a, b) == 0; }
    friend bool operator!=(SoftExtended a, SoftExtended b) { return compare(a, b) != 0; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return compare(a, b) == -1; }
    friend bool operator<=(SoftExtended a, SoftExtended b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>(SoftExtended a, SoftExtended b) { return compare(a, b) == 1; }
    friend bool operator>=(SoftExtended a, SoftExtended b) {
        const int c = compare(a, b);
        return c == 1 || c == 0;
    }

    friend SoftExtended sqrt(SoftExtended a);
    friend constexpr SoftExtended fabs(SoftExtended a) { return fromBits(a.se_ & 0x7FFFu, a.sig_); }
    friend SoftExtended trunc(SoftExtended a);
    friend SoftExtended sin(SoftExtended a);
    friend SoftExtended cos(SoftExtended a);
    friend constexpr bool isnan(SoftExtended a) {
        return (a.se_ & 0x7FFF) == 0x7FFF && a.sig_ != 0x8000000000000000ull;
    }
    friend constexpr bool isinf(SoftExtended a) {
        return (a.se_ & 0x7FFF) == 0x7FFF && a.sig_ == 0x8000000000000000ull;
    }
    friend constexpr bool isfinite(SoftExtended a) { return (a.se_ & 0x7FFF) != 0x7FFF; }
    friend constexpr bool signbit(SoftExtended a) { return (a.se_ & 0x8000) != 0; }

private:
    // -1, 0, 1 for less, equal, greater; 2 for unordered.
    static int compare(SoftExtended a, SoftExtended b);

    uint64_t sig_ = 0;
    uint16_t se_ = 0;
};
