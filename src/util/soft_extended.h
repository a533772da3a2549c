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
    SoftExtended(float v);  // inline below
    SoftExtended(double v);
    SoftExtended(int v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long v) : SoftExtended(static_cast<long long>(v)) {}
    SoftExtended(long long v);
    SoftExtended(unsigned v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long v) : SoftExtended(static_cast<unsigned long long>(v)) {}
    SoftExtended(unsigned long long v);

    // Correctly rounded, ties to even, as FST m32 / m64 store; NaNs keep
    // their sign and top payload bits and come out quiet.
    explicit operator float() const;  // inline below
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

    friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, 0); }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, 0x8000); }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return multiply(a, b); }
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

    // The common case of each operation is inline below: operands and
    // result normal numbers.  Everything else (zeros, denormals,
    // infinities, NaNs, a result that overflows or underflows) goes to
    // these, which handle every value.
    static SoftExtended slowFromFloat(float v);
    float slowToFloat() const;
    static SoftExtended slowAdd(SoftExtended a, SoftExtended b, bool subtract);
    static SoftExtended slowMultiply(SoftExtended a, SoftExtended b);
    static SoftExtended add(SoftExtended a, SoftExtended b, uint16_t flip);
    static SoftExtended multiply(SoftExtended a, SoftExtended b);
    static constexpr bool normal(uint16_t se, uint64_t sig) {
        return static_cast<unsigned>((se & 0x7FFF) - 1) < 0x7FFEu && (sig >> 63) != 0;
    }
    // hi, the 64 bits kept, rounded by lo, the bits below them (its top
    // bit the rounding bit): to nearest, ties to even.  A carry out of hi
    // leaves the leading bit alone set and moves e up one place.
    static constexpr void roundToNearest(uint64_t& hi, uint64_t lo, int& e) {
        if ((lo >> 63) != 0 && ((lo << 1) != 0 || (hi & 1) != 0)) {
            if (++hi == 0) {
                hi = 0x8000000000000000ull;
                ++e;
            }
        }
    }

    uint64_t sig_ = 0;
    uint16_t se_ = 0;
};

// --- the inline common cases -------------------------------------------------

inline SoftExtended::SoftExtended(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t e = (bits >> 23) & 0xFF;
    if (e - 1u >= 0xFEu) {
        *this = slowFromFloat(v);  // zero, denormal, infinity, NaN
        return;
    }
    sig_ = 0x8000000000000000ull | (static_cast<uint64_t>(bits & 0x7FFFFF) << 40);
    se_ = static_cast<uint16_t>(((bits >> 16) & 0x8000) | (e - 127 + 16383));
}

inline SoftExtended::operator float() const {
    const int e = (se_ & 0x7FFF) - 16383;
    if (e < -126 || e > 127 || (sig_ >> 63) == 0) {
        return slowToFloat();
    }
    // 24 bits kept, the 40 below decide the rounding: nearest, ties to even.
    uint64_t kept = sig_ >> 40;
    const uint64_t rest = sig_ & 0xFFFFFFFFFFull;
    if (rest > 0x8000000000ull || (rest == 0x8000000000ull && (kept & 1) != 0)) {
        ++kept;
    }
    // A carry out of the 24 bits leaves the fraction 0 and adds 1 to the
    // exponent field, which the addition below does by itself.
    const uint32_t field = static_cast<uint32_t>(e + 127) << 23;
    const uint32_t bits = static_cast<uint32_t>(((se_ & 0x8000u) << 16)) + field + static_cast<uint32_t>(kept - (1ull << 23));
    if ((bits & 0x7F800000u) == 0x7F800000u) {
        return slowToFloat();  // rounded up past the largest float
    }
    return std::bit_cast<float>(bits);
}

inline SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b, uint16_t flip) {
    const uint16_t sb = static_cast<uint16_t>(b.se_ ^ flip);
    if (!normal(a.se_, a.sig_) || !normal(sb, b.sig_)) {
        return slowAdd(a, b, flip != 0);
    }
    int ea = a.se_ & 0x7FFF;
    int eb = sb & 0x7FFF;
    uint64_t ma = a.sig_;
    uint64_t mb = b.sig_;
    uint16_t sign = a.se_ & 0x8000;
    const bool same = ((a.se_ ^ sb) & 0x8000) == 0;
    if (eb > ea || (eb == ea && mb > ma)) {
        const int te = ea;
        ea = eb;
        eb = te;
        const uint64_t tm = ma;
        ma = mb;
        mb = tm;
        sign = sb & 0x8000;
    }
    const int d = ea - eb;
    uint64_t hi;
    uint64_t lo;
    int e = ea;
    if (same) {
        // b's significand shifted down by d: the part that stays beside a's,
        // and the part below it (lo, its top bit the rounding bit).
        uint64_t shifted;
        if (d == 0) {
            shifted = mb;
            lo = 0;
        } else if (d < 64) {
            shifted = mb >> d;
            lo = mb << (64 - d);
        } else if (d == 64) {
            shifted = 0;
            lo = mb;
        } else if (d < 128) {
            shifted = 0;
            lo = (mb >> (d - 64)) | ((mb << (128 - d)) != 0 ? 1 : 0);
        } else {
            shifted = 0;
            lo = 1;
        }
        hi = ma + shifted;
        if (hi < ma) {
            // The carry: one place down, the bit that falls out joins lo.
            lo = (lo >> 1) | (lo & 1) | (hi << 63);
            hi = (hi >> 1) | 0x8000000000000000ull;
            ++e;
        }
    } else {
        // |a| >= |b|: the difference keeps its leading bit at bit 127 or,
        // from d = 2 on, at most one place lower; b's bits that shift past
        // the 128 (d > 64) only matter as a sticky bit far below the
        // rounding position.
        using u128 = unsigned __int128;
        const u128 big = static_cast<u128>(ma) << 64;
        u128 small;
        if (d < 64) {
            small = (static_cast<u128>(mb) << 64) >> d;
        } else if (d < 128) {
            small = static_cast<u128>(mb >> (d - 64)) | ((mb << (127 - d) << 1) != 0 ? 1 : 0);
        } else {
            small = 1;
        }
        const u128 diff = big - small;
        if (diff == 0) {
            return SoftExtended();  // x - x is +0
        }
        const uint64_t top = static_cast<uint64_t>(diff >> 64);
        const int shift = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<uint64_t>(diff));
        const u128 t = diff << shift;
        hi = static_cast<uint64_t>(t >> 64);
        lo = static_cast<uint64_t>(t);
        e -= shift;
        if (e < 1) {
            return slowAdd(a, b, flip != 0);
        }
    }
    roundToNearest(hi, lo, e);
    if (e >= 0x7FFF) {
        return slowAdd(a, b, flip != 0);
    }
    return fromBits(static_cast<uint16_t>(sign | e), hi);
}

inline SoftExtended SoftExtended::multiply(SoftExtended a, SoftExtended b) {
    if (!normal(a.se_, a.sig_) || !normal(b.se_, b.sig_)) {
        return slowMultiply(a, b);
    }
    const unsigned __int128 p = static_cast<unsigned __int128>(a.sig_) * b.sig_;
    int e = (a.se_ & 0x7FFF) + (b.se_ & 0x7FFF) - 16383;
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    if ((hi >> 63) != 0) {
        ++e;
    } else {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
    }
    if (e < 1 || e > 0x7FFE) {
        return slowMultiply(a, b);
    }
    roundToNearest(hi, lo, e);
    if (e >= 0x7FFF) {
        return slowMultiply(a, b);
    }
    return fromBits(static_cast<uint16_t>(((a.se_ ^ b.se_) & 0x8000) | e), hi);
}
