// The inner loops the sprite blitters share: one row of pixels into the
// frame with colour 0 transparent.
//
// Holes in a sprite come in no order a branch predictor could follow, so
// none of these branches on a pixel: a transparent byte stores back what
// the frame held, through a mask.  Runs go sixteen bytes at a time where
// the compiler can vectorise them and eight at a time through a 64-bit
// word where it cannot.  The last few bytes of a row are gathered into a
// word as well, with zeros (transparent) above them, and stored the same
// way: the bytes past the row are read and written back unchanged.  That
// is only done where the eight bytes lie inside the frame (`frameEnd`, one
// past its last byte); elsewhere the last bytes go one by one.
#pragma once

#include <cstdint>
#include <cstring>

namespace sprite_rows {

// 0xFF in every byte of x that is not 0, 0 elsewhere.
inline uint64_t opaqueBytes(uint64_t x) {
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t high = (((x & LOW7) + LOW7) | x) & ~LOW7;  // bit 7 of each non-zero byte
    return (high >> 7) * 0xFF;
}

inline uint8_t keyed(uint8_t p, uint8_t under) {
    const uint8_t keep = static_cast<uint8_t>((p != 0) - 1);  // 0xFF where p is transparent
    return static_cast<uint8_t>(p | (under & keep));
}

// The eight bytes at dst become `in` where `in` is not 0.
inline void storeKeyed8(uint8_t* dst, uint64_t in) {
    uint64_t out;
    std::memcpy(&out, dst, 8);
    out = in | (out & ~opaqueBytes(in));
    std::memcpy(dst, &out, 8);
}

// The same for the n < 8 low bytes of `in` (the bytes above them are 0).
inline void storeKeyedTail(uint8_t* dst, uint64_t in, int n, const uint8_t* frameEnd) {
    if (frameEnd - dst >= 8) {
        storeKeyed8(dst, in);
        return;
    }
    for (int k = 0; k < n; ++k) {
        dst[k] = keyed(static_cast<uint8_t>(in >> (8 * k)), dst[k]);
    }
}

// The eight bytes at dst become `value` where `mask` is 0xFF.
inline void storeMasked8(uint8_t* dst, uint64_t value, uint64_t mask) {
    uint64_t out;
    std::memcpy(&out, dst, 8);
    out = (value & mask) | (out & ~mask);
    std::memcpy(dst, &out, 8);
}

// The same for the n < 8 low bytes (the bytes of `mask` above them are 0).
inline void storeMaskedTail(uint8_t* dst, uint64_t value, uint64_t mask, int n, const uint8_t* frameEnd) {
    if (frameEnd - dst >= 8) {
        storeMasked8(dst, value, mask);
        return;
    }
    for (int k = 0; k < n; ++k) {
        if (((mask >> (8 * k)) & 0xFF) != 0) {
            dst[k] = static_cast<uint8_t>(value >> (8 * k));
        }
    }
}

// 0xFF in the n < 8 low bytes.
inline uint64_t lowBytes(int n) { return (uint64_t{1} << (8 * n)) - 1; }

// The n < 8 bytes from src as the low bytes of a word, zeros above: one
// 8-byte load where the eight bytes are there to read (before srcEnd, one
// past the bitmap's last byte), else one load a byte.
inline uint64_t loadTail(const uint8_t* src, int n, const uint8_t* srcEnd) {
    uint64_t in = 0;
    if (srcEnd - src >= 8) {
        std::memcpy(&in, src, 8);
        return in & lowBytes(n);
    }
    for (int k = 0; k < n; ++k) {
        in |= static_cast<uint64_t>(src[k]) << (8 * k);
    }
    return in;
}

// dst[i] = src[i] where src[i] is not 0, for i < n.
inline void copyKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, int n, const uint8_t* srcEnd,
                      const uint8_t* frameEnd) {
    const int wide = n & ~15;
    for (int i = 0; i < wide; ++i) {
        const uint8_t p = src[i];
        dst[i] = p != 0 ? p : dst[i];
    }
    int i = wide;
    if (i + 8 <= n) {
        uint64_t in;
        std::memcpy(&in, src + i, 8);
        storeKeyed8(dst + i, in);
        i += 8;
    }
    if (i < n) {
        storeKeyedTail(dst + i, loadTail(src + i, n - i, srcEnd), n - i, frameEnd);
    }
}

// dst[i] = src[column[i]] where that is not 0, for i < n.  column holds
// n + 7 entries, every one a column of src: the last short word is gathered
// whole and cut to its length.
inline void gatherKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, const int16_t* column, int n,
                        const uint8_t* frameEnd) {
    auto gather8 = [src](const int16_t* at) {
        uint64_t lo = 0;
        uint64_t hi = 0;
        for (int k = 0; k < 4; ++k) {
            lo |= static_cast<uint64_t>(src[at[k]]) << (8 * k);
            hi |= static_cast<uint64_t>(src[at[k + 4]]) << (8 * k);
        }
        return lo | (hi << 32);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        storeKeyed8(dst + i, gather8(column + i));
    }
    if (i < n) {
        storeKeyedTail(dst + i, gather8(column + i) & lowBytes(n - i), n - i, frameEnd);
    }
}

// Eight source bytes mapped, as one word: each index read as a byte of its
// own (cheaper than taking it out of a word with a shift and a mask).
inline uint64_t mapped8(const uint8_t* src, const uint8_t* map) {
    uint64_t lo = 0;
    uint64_t hi = 0;
    for (int k = 0; k < 4; ++k) {
        lo |= static_cast<uint64_t>(map[src[k]]) << (8 * k);
        hi |= static_cast<uint64_t>(map[src[k + 4]]) << (8 * k);
    }
    return lo | (hi << 32);
}

// dst[i] = map[src[i]] where src[i] is not 0, for i < n.  map[0] is read
// for transparent bytes and its value dropped, so it may hold anything.
inline void remapKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* map, int n,
                       const uint8_t* srcEnd, const uint8_t* frameEnd) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, src + i, 8);
        storeMasked8(dst + i, mapped8(src + i, map), opaqueBytes(in));
    }
    if (i < n) {
        // The mask comes from the source bytes (a map entry of 0 is drawn);
        // the bytes past the row are 0 in `in`, so outside it.
        const int left = n - i;
        const uint64_t in = loadTail(src + i, left, srcEnd);
        uint64_t mapped = 0;
        if (srcEnd - (src + i) >= 8) {
            mapped = mapped8(src + i, map);
        } else {
            for (int k = 0; k < left; ++k) {
                mapped |= static_cast<uint64_t>(map[src[i + k]]) << (8 * k);
            }
        }
        storeMaskedTail(dst + i, mapped, opaqueBytes(in), left, frameEnd);
    }
}

}  // namespace sprite_rows
