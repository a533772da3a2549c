// Conversions from and to float, the common case inline: a normal float
// in; a value out that is a normal float once rounded.  Everything else,
// and the other types, in convert.cpp.
#pragma once

#include <bit>
#include <cstdint>

#include "util/x87/extended80.h"

namespace x87 {

// For every value (convert.cpp).
SoftExtended slowFromFloat(float v);
float slowToFloat(SoftExtended a);

}  // namespace x87

inline SoftExtended::SoftExtended(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t e = (bits >> 23) & 0xFF;
    if (e - 1u >= 0xFEu) {
        *this = x87::slowFromFloat(v);  // zero, denormal, infinity, NaN
        return;
    }
    sig_ = x87::INTEGER_BIT | (static_cast<uint64_t>(bits & 0x7FFFFF) << 40);
    se_ = static_cast<uint16_t>(((bits >> 16) & 0x8000) | (e - 127 + x87::BIAS));
}

inline SoftExtended::operator float() const {
    const int e = (se_ & 0x7FFF) - x87::BIAS;
    if (e < -126 || e > 127 || (sig_ >> 63) == 0) {
        return x87::slowToFloat(*this);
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
        return x87::slowToFloat(*this);  // rounded up past the largest float
    }
    return std::bit_cast<float>(bits);
}
