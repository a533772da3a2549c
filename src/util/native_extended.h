// Extended on a machine whose long double is the x87's 80-bit format: a
// thin wrapper the compiler turns into the same x87 instructions as plain
// long double arithmetic.  Every operation inlines to one instruction (or
// the library call long double itself would make), so the wrapper costs
// nothing; it exists so that the program cannot mix in a long double of
// some other format by accident, and so that it has the same interface as
// the software type used everywhere else.
#pragma once

#include <cmath>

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
    // Truncated toward zero.
    explicit constexpr operator long long() const { return static_cast<long long>(v_); }
    explicit constexpr operator long() const { return static_cast<long>(v_); }
    explicit constexpr operator int() const { return static_cast<int>(v_); }
    explicit constexpr operator short() const { return static_cast<short>(v_); }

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
    friend NativeExtended trunc(NativeExtended a) { return raw(std::trunc(a.v_)); }
    friend NativeExtended sin(NativeExtended a) { return raw(std::sin(a.v_)); }
    friend NativeExtended cos(NativeExtended a) { return raw(std::cos(a.v_)); }
    friend bool isnan(NativeExtended a) { return std::isnan(a.v_); }
    friend bool isinf(NativeExtended a) { return std::isinf(a.v_); }
    friend bool isfinite(NativeExtended a) { return std::isfinite(a.v_); }
    friend bool signbit(NativeExtended a) { return std::signbit(a.v_); }

private:
    static constexpr NativeExtended raw(long double v) {
        NativeExtended e;
        e.v_ = v;
        return e;
    }
    long double v_ = 0;
};
