// Sums and differences: the common case inline, both operands normal;
// every other operand (zeros, denormals, infinities, NaNs) in add.cpp.
#pragma once

#include <bit>
#include <cstdint>

#include "util/x87/extended80.h"
#include "util/x87/round_pack.h"

namespace x87 {

// a + (b with its sign bit flipped by flip), for every operand (add.cpp).
SoftExtended slowAdd(SoftExtended a, SoftExtended b, uint16_t flip);

inline SoftExtended add(SoftExtended a, SoftExtended b, uint16_t flip) {
    const uint16_t sa = a.signAndExponent();
    const uint16_t sb = static_cast<uint16_t>(b.signAndExponent() ^ flip);
    if (!normal(sa, a.significand()) || !normal(sb, b.significand())) {
        return slowAdd(a, b, flip);
    }
    // The larger magnitude first.  Nothing below branches on the operands:
    // which is larger, their signs and their distance follow no pattern in
    // the hot loops, and a mispredicted branch costs more than the work.
    // Equal magnitudes keep a first (an exact difference is +0 either way).
    const uint64_t ma = a.significand();
    const uint64_t mb = b.significand();
    const int ea = sa & 0x7FFF;
    const int eb = sb & 0x7FFF;
    const bool swap = eb > ea || (eb == ea && mb > ma);
    const uint64_t mx = swap ? mb : ma;
    const uint64_t my = swap ? ma : mb;
    const int ex = swap ? eb : ea;
    const int d = swap ? ea - eb : eb - ea;  // -(the distance)
    const uint16_t sign = (swap ? sb : sa) & 0x8000;
    const bool same = ((sa ^ sb) & 0x8000) == 0;
    // Significands at bits 126..63 leave a carry bit above and 63 bits
    // below: far more than the rounding needs, with what the smaller one
    // loses past them kept as a sticky bit at 0 (from two places below the
    // rounding bit on, a sticky bit rounds a sum or a difference as the
    // bits it stands for would).  A difference that goes below the normals
    // comes from a distance of at most 1 and is exact.
    using u128 = unsigned __int128;
    const int distance = -d < 127 ? -d : 127;
    const u128 big = static_cast<u128>(mx) << 63;
    const u128 whole = static_cast<u128>(my) << 63;
    const u128 kept = whole >> distance;
    const u128 small = kept | static_cast<u128>((kept << distance) != whole);
    const u128 sum = same ? big + small : big - small;
    const uint64_t top = static_cast<uint64_t>(sum >> 64);
    const uint64_t bottom = static_cast<uint64_t>(sum);
    if ((top | bottom) == 0) {
        return SoftExtended();  // x - x is +0
    }
    // The leading bit to bit 127: sum's value is (hi + lo / 2^64) *
    // 2^(ex + 1 - shift - BIAS - 63) with big's leading bit at 126.
    const int shift = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(bottom);
    const u128 t = sum << shift;
    return roundPack(sign, ex + 1 - shift, static_cast<uint64_t>(t >> 64), static_cast<uint64_t>(t));
}

}  // namespace x87
