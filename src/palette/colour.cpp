#include "palette/colour.h"

#include <cstdlib>
#include <cstring>

#include "display/graphics.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#include "util/bytes16.h"

uint8_t blendTable[BLEND_TABLE_SIZE];

namespace {

// The search runs over the palette's 768 bytes sixteen at a time.  Byte j
// of a distance vector is |p[j] - q[j]| + |p[j+1] - q[j+1]| + |p[j+2] - q[j+2]|
// with q the colour repeated (red, green, blue, red, ...); at j = 3i that is
// entry i's distance, and every other byte is forced to 255.  The sums
// saturate at 255: DAC colours are at most 3 x 63 = 189 apart, so every
// distance below 255 is exact and the smallest one sits only at entry
// starts.  Components above 63 (a raw palette file may hold them) can put
// every entry 255 or more away; then the plain search decides.
inline Bytes16 min16(Bytes16 a, Bytes16 b) { return a < b ? a : b; }
inline Bytes16 absDiff16(Bytes16 a, Bytes16 b) { return (a > b ? a : b) - (a < b ? a : b); }
inline Bytes16 addSaturated16(Bytes16 a, Bytes16 b) {
    const Bytes16 sum = a + b;
    return sum | reinterpret_cast<Bytes16>(sum < a);
}

// The search as written: 16-bit distances, entry by entry.
uint8_t nearestColourPlain(const RGB& colour) {
    int bestDistance = 30000;
    int best = 0;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        const RGB& e = workPalette[i];
        if (e.red == colour.red && e.green == colour.green && e.blue == colour.blue) {
            return static_cast<uint8_t>(i);
        }
        const int d = std::abs(colour.red - e.red) + std::abs(colour.green - e.green) + std::abs(colour.blue - e.blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// 255 where byte j of a 48-byte block (16 entries) is not the start of an
// entry.
alignas(16) constexpr uint8_t NOT_AN_ENTRY[48] = {
    0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0,
    255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255,
    255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255};

}  // namespace

uint8_t nearestColour(const RGB& colour) {
    // The colour repeated, long enough for the three shifted patterns of
    // each vector of a block.
    uint8_t q[66];
    for (int j = 0; j < 66; j += 3) {
        q[j] = colour.red;
        q[j + 1] = colour.green;
        q[j + 2] = colour.blue;
    }
    Bytes16 pattern[3][3];
    Bytes16 notEntry[3];
    for (int k = 0; k < 3; ++k) {
        for (int o = 0; o < 3; ++o) {
            pattern[k][o] = load16(q + 16 * k + o);
        }
        notEntry[k] = load16(NOT_AN_ENTRY + 16 * k);
    }

    alignas(16) uint8_t distance[PALETTE_BYTES];
    Bytes16 smallest = notEntry[0] | 255;
    auto block = [&](const uint8_t* p, uint8_t* out) {
        for (int k = 0; k < 3; ++k) {
            const uint8_t* v = p + 16 * k;
            const Bytes16 d = addSaturated16(addSaturated16(absDiff16(load16(v), pattern[k][0]),
                                                            absDiff16(load16(v + 1), pattern[k][1])),
                                             absDiff16(load16(v + 2), pattern[k][2])) |
                              notEntry[k];
            smallest = min16(smallest, d);
            store16(out + 16 * k, d);
        }
    };
    const uint8_t* palette = &workPalette[0].red;
    constexpr int LAST_BLOCK = PALETTE_BYTES - 48;
    for (int base = 0; base < LAST_BLOCK; base += 48) {
        block(palette + base, distance + base);
    }
    // The last block's shifted loads would run two bytes past the palette.
    uint8_t tail[64] = {};
    std::memcpy(tail, palette + LAST_BLOCK, 48);
    block(tail, distance + LAST_BLOCK);

    uint8_t best = 255;
    for (int j = 0; j < 16; ++j) {
        best = smallest[j] < best ? smallest[j] : best;
    }
    if (best == 255) {
        return nearestColourPlain(colour);
    }
    // The first entry at the smallest distance.  An exact match is distance
    // 0, so this is also the first exact match, as a search that stops at
    // it would return; and a later entry at the same distance never wins.
    const auto* at = static_cast<const uint8_t*>(std::memchr(distance, best, PALETTE_BYTES));
    return static_cast<uint8_t>((at - distance) / 3);
}

void buildBlendTable(const RGB& target) {
    for (int k = 0; k < BLEND_ROWS; ++k) {
        const RGB start = workPalette[k];
        // 8.8 accumulators and steps: ((target - start) * 256) / 32 is
        // exactly 8 * (target - start).
        int32_t red = start.red * 256;
        int32_t green = start.green * 256;
        int32_t blue = start.blue * 256;
        const int32_t redStep = (target.red - start.red) * 256 / 32;
        const int32_t greenStep = (target.green - start.green) * 256 / 32;
        const int32_t blueStep = (target.blue - start.blue) * 256 / 32;
        uint8_t* row = blendTable + BLEND_BASE + BLEND_ROW_STRIDE * k;
        for (int s = 0; s < BLEND_STEPS; ++s) {
            // Arithmetic shifts: a falling component rounds toward minus
            // infinity.
            const RGB mix{static_cast<uint8_t>(red >> 8), static_cast<uint8_t>(green >> 8),
                          static_cast<uint8_t>(blue >> 8)};
            row[BLEND_STEPS - s] = nearestColour(mix);
            pc::poll();
            if (keyDown[KEY_ESC] != 0) {
                stopGraphics();
                pc::exitProgram(0);
            }
            red += redStep;
            green += greenStep;
            blue += blueStep;
        }
    }
}
