// Operands for comparing an extended type with the x87 bit for bit: the
// raw 80-bit encoding (Bits), its conversions to and from long double, and
// a generator that draws values from every class the format has.  For the
// tests that run where long double is the x87's format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace extended_test {

struct Bits {
    uint16_t se;
    uint64_t sig;
    bool operator==(const Bits&) const = default;
};

inline Bits bitsOf(long double v) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    Bits b{};
    std::memcpy(&b.sig, raw, 8);
    std::memcpy(&b.se, raw + 8, 2);
    return b;
}

inline long double nativeOf(Bits b) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &b.sig, 8);
    std::memcpy(raw + 8, &b.se, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}

inline std::string show(Bits b) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.se, static_cast<unsigned long long>(b.sig));
    return text;
}

inline uint64_t caseCount() {
    const char* v = std::getenv("SOFTBODY_EXTENDED_CASES");
    return v != nullptr ? std::strtoull(v, nullptr, 10) : 2000000;
}

// Operands from every class the format has, valid encodings only.
class Operands {
public:
    explicit Operands(uint64_t seed) : rng_(seed) {}

    Bits next() {
        const uint16_t sign = (rng_() & 1) != 0 ? 0x8000 : 0;
        switch (rng_() % 16) {
        case 0:  // zero
            return {sign, 0};
        case 1:  // infinity
            return {static_cast<uint16_t>(sign | 0x7FFF), 0x8000000000000000ull};
        case 2:  // NaN, quiet or signalling, any payload
        {
            uint64_t s = 0x8000000000000000ull | (rng_() & 0x7FFFFFFFFFFFFFFFull);
            if ((s & 0x3FFFFFFFFFFFFFFFull) == 0) {
                s |= 1;
            }
            return {static_cast<uint16_t>(sign | 0x7FFF), s};
        }
        case 3:  // denormal
            return {sign, (rng_() & 0x7FFFFFFFFFFFFFFFull) >> (rng_() % 64)};
        case 4:  // near underflow
            return {static_cast<uint16_t>(sign | (1 + rng_() % 70)), 0x8000000000000000ull | rng_()};
        case 5:  // near overflow
            return {static_cast<uint16_t>(sign | (0x7FFE - rng_() % 70)), 0x8000000000000000ull | rng_()};
        case 6:  // a float's value
        {
            const uint32_t f = static_cast<uint32_t>(rng_());
            float v;
            std::memcpy(&v, &f, 4);
            return bitsOf(static_cast<long double>(v));
        }
        case 7:  // a double's value
        {
            const uint64_t d = rng_();
            double v;
            std::memcpy(&v, &d, 8);
            return bitsOf(static_cast<long double>(v));
        }
        case 8:  // few significant bits (products and quotients land exactly, or halfway)
            return {static_cast<uint16_t>(sign | (16383 - 40 + rng_() % 80)),
                    (0x8000000000000000ull | (rng_() << 31)) & ~((1ull << (rng_() % 40)) - 1)};
        case 9:  // one of the last few values' neighbours: cancellation
            if (have_) {
                Bits b = last_;
                b.sig += (rng_() % 7) - 3;
                b.sig |= (b.se & 0x7FFF) != 0 ? 0x8000000000000000ull : 0;
                if ((b.se & 0x7FFF) == 0x7FFF) {
                    b.se &= 0x8000;
                }
                return b;
            }
            [[fallthrough]];
        default:  // a normal value of any size, most near 1
        {
            const int spread = rng_() % 4 == 0 ? 16000 : 200;
            const int e = 16383 + static_cast<int>(rng_() % (2 * spread + 1)) - spread;
            const Bits b{static_cast<uint16_t>(sign | e), 0x8000000000000000ull | rng_()};
            last_ = b;
            have_ = true;
            return b;
        }
        }
    }

    // A pair whose exact sum or product lies exactly halfway between two
    // neighbours, or one unit from it.
    void halfway(Bits& a, Bits& b, bool product) {
        const uint16_t sa = (rng_() & 1) != 0 ? 0x8000 : 0;
        const uint16_t sb = (rng_() & 1) != 0 ? 0x8000 : 0;
        const int e = 16383 + static_cast<int>(rng_() % 2001) - 1000;
        if (product) {
            // Odd 33-bit and 32-bit significands: a 64- or 65-bit odd product.
            a = {static_cast<uint16_t>(sa | e), ((rng_() | 1) | (1ull << 32)) << 31};
            a.sig |= 0x8000000000000000ull;
            b = {static_cast<uint16_t>(sb | (16383 + rng_() % 5)), (((rng_() & 0xFFFFFFFFull) | 1) << 32)};
            b.sig |= 0x8000000000000000ull;
        } else {
            // b is half a unit of a's last place, give or take one unit of its own.
            a = {static_cast<uint16_t>(sa | e), 0x8000000000000000ull | rng_()};
            b = {static_cast<uint16_t>(sb | (e - 64)), 0x8000000000000000ull + (rng_() % 3) - 1};
            b.sig |= 0x8000000000000000ull;
        }
    }

private:
    std::mt19937_64 rng_;
    Bits last_{};
    bool have_ = false;
};

}  // namespace extended_test
