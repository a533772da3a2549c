// Extended on a machine whose long double is the x87's 80-bit format: a
// thin wrapper the compiler turns into the same x87 instructions as plain
// long double arithmetic.  Every operation inlines to one instruction (or
// the library call long double itself would make), so the wrapper costs
// nothing; it exists so that the program cannot mix in a long double of
// some other format by accident, and so that it has the same interface as
// the software type used everywhere else.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

class NativeExtended {
public:
    constexpr NativeExtended() = default;
    // Exact: every value of these types is an extended value.
    constexpr NativeExtended(float v) : v_(v) {}
    constexpr NativeExtended(double v) : v_(v) {}
    constexpr NativeExtended(int v) : v_(v) {}
    constexpr NativeExtended(long v) : v_(v) {}
    constexpr NativeExtended(long long v) : v_(v) {}
    constexpr NativeExtended(unsigned v) : v_(v) {}
    constexpr NativeExtended(unsigned long v) : v_(v) {}
    constexpr NativeExtended(unsigned long long v) : v_(v) {}

    // Rounded to the nearest, ties to even, as a store to memory does.
    explicit constexpr operator float() const { return static_cast<float>(v_); }
    explicit constexpr operator double() const { return static_cast<double>(v_); }
    // Truncated toward zero.  The coprocessor's own conversion truncates
    // only in its round-toward-zero mode, so the compiler brackets every
    // one with two control-word loads, and each load waits for all the
    // arithmetic before it: in a loop of divisions that costs far more
    // than the conversion.  A value the target holds is truncated here
    // without the mode (wholePart) and then, a whole number below 2^53,
    // goes through double, exactly, to the SSE conversion, which truncates
    // by itself.  Anything else (too large, infinite, not a number) takes
    // the coprocessor's conversion, its integer indefinite included.
    explicit constexpr operator long long() const {
        return within(0x1p53L) ? static_cast<long long>(static_cast<double>(wholePart(v_)))
                               : static_cast<long long>(v_);
    }
    explicit constexpr operator long() const {
        return within(0x1p53L) ? static_cast<long>(static_cast<double>(wholePart(v_))) : static_cast<long>(v_);
    }
    explicit constexpr operator int() const {
        return within(0x1p31L) ? static_cast<int>(static_cast<double>(wholePart(v_))) : static_cast<int>(v_);
    }
    explicit constexpr operator short() const {
        return within(0x1p15L) ? static_cast<short>(static_cast<int>(static_cast<double>(wholePart(v_))))
                               : static_cast<short>(v_);
    }

    // The 80-bit encoding: sign and 15-bit exponent, 64-bit significand
    // with its explicit integer bit.
    static NativeExtended fromBits(uint16_t signAndExponent, uint64_t significand) {
        unsigned char raw[sizeof(long double)] = {};
        std::memcpy(raw, &significand, 8);
        std::memcpy(raw + 8, &signAndExponent, 2);
        NativeExtended e;
        std::memcpy(&e.v_, raw, sizeof e.v_);
        return e;
    }
    uint16_t signAndExponent() const {
        unsigned char raw[sizeof(long double)];
        std::memcpy(raw, &v_, sizeof v_);
        uint16_t se;
        std::memcpy(&se, raw + 8, 2);
        return se;
    }
    uint64_t significand() const {
        uint64_t sig;
        std::memcpy(&sig, &v_, 8);
        return sig;
    }

    friend constexpr NativeExtended operator+(NativeExtended a, NativeExtended b) { return raw(a.v_ + b.v_); }
    friend constexpr NativeExtended operator-(NativeExtended a, NativeExtended b) { return raw(a.v_ - b.v_); }
    friend constexpr NativeExtended operator*(NativeExtended a, NativeExtended b) { return raw(a.v_ * b.v_); }
    friend constexpr NativeExtended operator/(NativeExtended a, NativeExtended b) { return raw(a.v_ / b.v_); }
    friend constexpr NativeExtended operator-(NativeExtended a) { return raw(-a.v_); }
    NativeExtended& operator+=(NativeExtended b) { v_ += b.v_; return *this; }
    NativeExtended& operator-=(NativeExtended b) { v_ -= b.v_; return *this; }
    NativeExtended& operator*=(NativeExtended b) { v_ *= b.v_; return *this; }
    NativeExtended& operator/=(NativeExtended b) { v_ /= b.v_; return *this; }

    friend constexpr bool operator==(NativeExtended a, NativeExtended b) { return a.v_ == b.v_; }
    friend constexpr bool operator!=(NativeExtended a, NativeExtended b) { return a.v_ != b.v_; }
    friend constexpr bool operator<(NativeExtended a, NativeExtended b) { return a.v_ < b.v_; }
    friend constexpr bool operator<=(NativeExtended a, NativeExtended b) { return a.v_ <= b.v_; }
    friend constexpr bool operator>(NativeExtended a, NativeExtended b) { return a.v_ > b.v_; }
    friend constexpr bool operator>=(NativeExtended a, NativeExtended b) { return a.v_ >= b.v_; }

    friend NativeExtended sqrt(NativeExtended a) { return raw(std::sqrt(a.v_)); }
    friend NativeExtended fabs(NativeExtended a) { return raw(std::fabs(a.v_)); }
    // As std::trunc, without the control word (see the conversions above):
    // a value of 2^63 or more is whole already; zeros keep their sign; a
    // NaN is quieted as the library quiets it.
    friend constexpr NativeExtended trunc(NativeExtended a) {
        if (a.v_ != a.v_) {
            return raw(a.v_ + a.v_);
        }
        return a.within(0x1p63L) && a.v_ != 0 ? raw(wholePart(a.v_)) : a;
    }
    friend NativeExtended sin(NativeExtended a) { return raw(std::sin(a.v_)); }
    friend NativeExtended cos(NativeExtended a) { return raw(std::cos(a.v_)); }
    friend bool isnan(NativeExtended a) { return std::isnan(a.v_); }
    friend bool isinf(NativeExtended a) { return std::isinf(a.v_); }
    friend bool isfinite(NativeExtended a) { return std::isfinite(a.v_); }
    friend bool signbit(NativeExtended a) { return std::signbit(a.v_); }

private:
    // -limit - 1 < v < limit: the values whose whole part lies in
    // [-limit, limit), and never a NaN.  Both bounds are exact for the
    // powers of two used.
    constexpr bool within(long double limit) const { return -limit - 1 < v_ && v_ < limit; }

    // v truncated toward zero, for 0 < |v| < 2^63 (and for zero, but as +0).
    // Adding 2^63 to the magnitude leaves no bits below the units in the
    // 64-bit significand, so the sum is the magnitude rounded to a whole
    // number in whatever rounding mode is set, and subtracting 2^63 again
    // is exact; a result above the magnitude was rounded up and is one too
    // many.  (With the precision control at its power-on 64 bits.)
    static constexpr long double wholePart(long double v) {
        const long double magnitude = v < 0 ? -v : v;
        long double whole = (magnitude + 0x1p63L) - 0x1p63L;
        if (whole > magnitude) {
            whole -= 1;
        }
        return v < 0 ? -whole : whole;
    }

    static constexpr NativeExtended raw(long double v) {
        NativeExtended e;
        e.v_ = v;
        return e;
    }
    long double v_ = 0;
};
