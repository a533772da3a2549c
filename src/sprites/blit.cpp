#include "sprites/blit.h"

#include <cstdint>
#include <cstring>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "sprites/row_ops.h"

namespace {

// The part of a bitmap that lands on the screen: rows and columns
// [r0, r1) x [c0, c1) of the source, the first of them at (x0, y0).
struct ScreenCut {
    int x0, y0;
    int c0, c1;
    int r0, r1;
};

// Places the bitmap by the flags and cuts it to columns 0-319 and rows
// 0-199.  False when nothing is left.
bool cutToScreen(const BMap& b, int x, int y, int flags, ScreenCut& cut) {
    const int w = b.width;
    const int h = b.height;
    int x0 = x;
    int y0 = y;
    if ((flags & BMAP_CENTRE) != 0) {
        x0 -= w / 2;
        y0 -= h / 2;
    }
    if ((flags & BMAP_BASE) != 0) {
        x0 -= w / 2;
        y0 -= h;
    }
    int c0 = 0;
    int c1 = w;
    int r0 = 0;
    int r1 = h;
    if (x0 < 0) {
        c0 = -x0;
        x0 = 0;
    }
    if (x0 + w > SCREEN_WIDTH - 1) {
        c1 = SCREEN_WIDTH - x0;
    }
    if (y0 < 0) {
        r0 = -y0;
        y0 = 0;
    }
    if (y0 + h > SCREEN_HEIGHT - 1) {
        r1 = SCREEN_HEIGHT - y0;
    }
    if (c1 <= c0 || r1 <= r0) {
        return false;
    }
    cut = {x0, y0, c0, c1, r0, r1};
    return true;
}

// The rows of slot's bitmap that land on the screen, each through
// row(dst, src, n, srcEnd, frameEnd): n bytes of the bitmap from src to the
// frame at dst.  The kernel is a template argument, so that each blitter
// gets its own loop with the kernel inlined in it.
template <typename RowKernel>
void blitRows(int16_t slot, int16_t x, int16_t y, int16_t flags, RowKernel row) {
    const BMap b = getBMap(slot);
    ScreenCut cut;
    if (b.pixels == nullptr || backBuffer == nullptr || !cutToScreen(b, x, y, flags, cut)) {
        return;
    }
    const int run = cut.c1 - cut.c0;
    const uint8_t* src = b.pixels + cut.r0 * b.width + cut.c0;
    uint8_t* dst = backBuffer + cut.y0 * SCREEN_WIDTH + cut.x0;
    const uint8_t* const srcEnd = b.pixels + b.width * b.height;
    const uint8_t* const frameEnd = backBuffer + FRAME_SIZE;
    for (int r = cut.r0; r < cut.r1; ++r) {
        row(dst, src, run, srcEnd, frameEnd);
        src += b.width;
        dst += SCREEN_WIDTH;
    }
}

}  // namespace

void drawBMap(int16_t slot, int16_t x, int16_t y, int16_t flags) {
    blitRows(slot, x, y, flags,
             [](uint8_t* dst, const uint8_t* src, int n, const uint8_t* srcEnd, const uint8_t* frameEnd) {
                 sprite_rows::copyKeyed(dst, src, n, srcEnd, frameEnd);
             });
}

void drawBMapRemapped(int16_t slot, int16_t x, int16_t y, int16_t flags, const uint8_t* colourMap) {
    if (colourMap == nullptr) {
        return;
    }
    // The kernel looks up every byte, transparent ones too, and drops what
    // entry 0 gives: entry 0 is read but never drawn.
    blitRows(slot, x, y, flags,
             [colourMap](uint8_t* dst, const uint8_t* src, int n, const uint8_t* srcEnd, const uint8_t* frameEnd) {
                 sprite_rows::remapKeyed(dst, src, colourMap, n, srcEnd, frameEnd);
             });
}
