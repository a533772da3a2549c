#include "palette/colour.h"

#include "display/graphics.h"
#include "input/keyboard.h"
#include "platform/pc.h"

uint8_t blendTable[BLEND_TABLE_SIZE];

namespace {

inline int absDiff(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

uint8_t nearestColour(const RGB& colour) {
    const int r = colour.red;
    const int g = colour.green;
    const int b = colour.blue;
    int bestDistance = 30000;
    int best = 0;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        const RGB& e = workPalette[i];
        // The sum is built a component at a time and given up as soon as
        // it cannot beat the best: a partial sum already at the best can
        // only grow, and only a strictly smaller distance replaces it.
        int d = absDiff(g, e.green);
        if (d >= bestDistance) {
            continue;
        }
        d += absDiff(r, e.red);
        if (d >= bestDistance) {
            continue;
        }
        d += absDiff(b, e.blue);
        if (d >= bestDistance) {
            continue;
        }
        // Distance 0 is the exact match: the first one is returned.
        if (d == 0) {
            return static_cast<uint8_t>(i);
        }
        bestDistance = d;
        best = i;
    }
    return static_cast<uint8_t>(best);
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
