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
    const uint16_t sb = static_cast<uint16_t>(b.signAndExponent() ^ flip);
    if (!normal(a.signAndExponent(), a.significand()) || !normal(sb, b.significand())) {
        return slowAdd(a, b, flip);
    }
    int ea = a.signAndExponent() & 0x7FFF;
    int eb = sb & 0x7FFF;
    uint64_t ma = a.significand();
    uint64_t mb = b.significand();
    uint16_t sign = a.signAndExponent() & 0x8000;
    const bool same = ((a.signAndExponent() ^ sb) & 0x8000) == 0;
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
            hi = (hi >> 1) | INTEGER_BIT;
            ++e;
        }
    } else {
        // |a| >= |b|: the difference keeps its leading bit at bit 127 or,
        // from d = 2 on, at most one place lower; b's bits that shift past
        // the 128 (d > 64) only matter as a sticky bit far below the
        // rounding position.  A difference that goes below the normals
        // comes from d <= 1 and is exact.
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
    }
    return roundPack(sign, e, hi, lo);
}

}  // namespace x87
