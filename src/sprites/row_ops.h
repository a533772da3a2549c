// The inner loops the sprite blitters share: one row of pixels into the
// frame with colour 0 transparent.
//
// Holes in a sprite come in no order a branch predictor could follow, so
// none of these branches on a pixel: a transparent byte stores back what
// the frame held, through a mask.  Runs go sixteen bytes at a time where
// the compiler can vectorise them, eight at a time through a 64-bit word
// where it cannot, and the last few bytes one by one.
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

inline void storeKeyed8(uint8_t* dst, uint64_t in) {
    uint64_t out;
    std::memcpy(&out, dst, 8);
    out = in | (out & ~opaqueBytes(in));
    std::memcpy(dst, &out, 8);
}

// dst[i] = src[i] where src[i] is not 0, for i < n.
inline void copyKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, int n) {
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
    for (; i < n; ++i) {
        const uint8_t p = src[i];
        if (p != 0) {
            dst[i] = p;
        }
    }
}

// dst[i] = src[column[i]] where that is not 0, for i < n.
inline void gatherKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, const int16_t* column, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in = 0;
        for (int k = 0; k < 8; ++k) {
            in |= static_cast<uint64_t>(src[column[i + k]]) << (8 * k);
        }
        storeKeyed8(dst + i, in);
    }
    for (; i < n; ++i) {
        const uint8_t p = src[column[i]];
        if (p != 0) {
            dst[i] = p;
        }
    }
}

// dst[i] = map[src[i]] where src[i] is not 0, for i < n.  map[0] is read
// for transparent bytes and its value dropped, so it may hold anything.
inline void remapKeyed(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* map, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, src + i, 8);
        uint64_t mapped = 0;
        for (int k = 0; k < 8; ++k) {
            mapped |= static_cast<uint64_t>(map[(in >> (8 * k)) & 0xFF]) << (8 * k);
        }
        const uint64_t opaque = opaqueBytes(in);
        uint64_t out;
        std::memcpy(&out, dst + i, 8);
        out = (mapped & opaque) | (out & ~opaque);
        std::memcpy(dst + i, &out, 8);
    }
    for (; i < n; ++i) {
        const uint8_t p = src[i];
        const uint8_t keep = static_cast<uint8_t>((p != 0) - 1);
        dst[i] = static_cast<uint8_t>((map[p] & ~keep) | (dst[i] & keep));
    }
}

}  // namespace sprite_rows
