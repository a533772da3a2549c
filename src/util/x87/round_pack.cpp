/*
 * Packs what roundPack could not, taking any exp from 1 up as overflow, so normal results must be
 * ruled out before the call.
 */
#include "util/soft_extended.h"

namespace x87 {

SoftExtended roundPackOutside(uint16_t sign, int exp, uint64_t hi, uint64_t lo) {
    if (exp >= 1) {
        return SoftExtended::fromBits(static_cast<uint16_t>(sign | MAX_EXP), INTEGER_BIT);
    }
    using u128 = unsigned __int128;
    const int shift = 1 - exp;
    // Shifting 128 bits by 128 or more is undefined; here only stickiness survives, which rounds
    // to a signed zero.
    if (shift >= 128) {
        lo = (hi | lo) != 0 ? 1 : 0;
        hi = 0;
    } else {
        const u128 whole = (static_cast<u128>(hi) << 64) | lo;
        const u128 kept = whole >> shift;
        const bool lost = (whole & ((static_cast<u128>(1) << shift) - 1)) != 0;
        hi = static_cast<uint64_t>(kept >> 64);
        lo = static_cast<uint64_t>(kept) | (lost ? 1 : 0);
    }
    const bool roundBit = (lo & INTEGER_BIT) != 0;
    const bool sticky = (lo & ~INTEGER_BIT) != 0;
    // Exp 0, hi all ones, lo 0: shifted to 2^63 - 1 with a tie, odd, so up to 2^63.
    if (roundBit && (sticky || (hi & 1) != 0)) {
        ++hi;  // into the integer bit: the smallest normal, exponent 1
    }
    return SoftExtended::fromBits(static_cast<uint16_t>(sign | ((hi & INTEGER_BIT) != 0 ? 1 : 0)), hi);
}

}  // namespace x87
