#include "sprites/transform.h"

#include <algorithm>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "sprites/trig.h"

namespace {

// The scaled blitter's window: columns 0-318, rows 0-198.
constexpr int SCALED_LAST_COLUMN = SCREEN_WIDTH - 2;
constexpr int SCALED_LAST_ROW = SCREEN_HEIGHT - 2;

}  // namespace

void drawBMapScaled(int16_t slot, int16_t scale, int16_t x, int16_t y) {
    const BMap b = getBMap(slot);
    if (b.pixels == nullptr || backBuffer == nullptr || scale <= 0) {
        return;
    }
    const int w = b.width;
    const int h = b.height;
    // 32-bit products, shifted and taken as 16-bit; with sizes up to 255 and
    // a positive 16-bit scale they always fit.
    const int sw = static_cast<int16_t>((w * scale) >> 8);
    const int sh = static_cast<int16_t>(((h - 1) * scale) >> 8);
    if (sh <= 0) {
        return;
    }
    const int x0 = x - sw / 2;
    const int y0 = y - sh / 2;

    // Destination column k shows source column srcColumn[...]: the error
    // sum gains SW per source column and gives up W per emitted column,
    // emitting while it is above W.  Columns left of the window are stepped
    // through without being kept; the walk ends past column 318.
    int16_t srcColumn[SCALED_LAST_COLUMN + 1];
    int firstColumn = -1;  // screen column of srcColumn[0]
    int columns = 0;
    {
        int ex = 0;
        int k = 0;
        for (int c = 0; c < w && x0 + k <= SCALED_LAST_COLUMN; ++c) {
            ex += sw;
            while (ex > w && x0 + k <= SCALED_LAST_COLUMN) {
                if (x0 + k >= 0) {
                    if (firstColumn < 0) {
                        firstColumn = x0 + k;
                    }
                    srcColumn[columns++] = static_cast<int16_t>(c);
                }
                ex -= w;
                ++k;
            }
        }
    }
    if (columns == 0) {
        return;
    }

    // Rows the same way with SH and H - 1; a column ends after SH rows.
    const int hm1 = h - 1;
    int rowsDone = 0;
    int ey = 0;
    for (int r = 0; r < h && rowsDone < sh && y0 + rowsDone <= SCALED_LAST_ROW; ++r) {
        ey += sh;
        const uint8_t* src = b.pixels + r * w;
        while (ey > hm1 && rowsDone < sh && y0 + rowsDone <= SCALED_LAST_ROW) {
            const int screenRow = y0 + rowsDone;
            if (screenRow >= 0) {
                uint8_t* dst = backBuffer + screenRow * SCREEN_WIDTH + firstColumn;
                for (int i = 0; i < columns; ++i) {
                    const uint8_t p = src[srcColumn[i]];
                    if (p != 0) {
                        dst[i] = p;
                    }
                }
            }
            ey -= hm1;
            ++rowsDone;
        }
    }
}

void drawBMapRotated(int16_t slot, int16_t x, int16_t y, int16_t angle, int16_t flags) {
    const BMap b = getBMap(slot);
    if (b.pixels == nullptr || backBuffer == nullptr || angle < 0 || angle >= TRIG_ENTRIES) {
        return;
    }
    const int w = b.width;
    const int h = b.height;
    const int c = cosTable[angle];
    const int s = sinTable[angle];
    const int halfW = w / 2;
    const int halfH = h / 2;

    int bx = x - halfW;
    int by = y - halfH;
    const ClipRectangle clip = ClipRect;
    if (bx + w < clip.left || by + h < clip.top || clip.right < bx || clip.bottom < by) {
        return;
    }
    int uS = halfW;
    int uE = halfW;
    int vS = halfH;
    int vE = halfH;
    if (bx < clip.left) {
        uS -= clip.left - bx;
        bx = clip.left;
    }
    if (bx + w > clip.right) {
        uE -= bx + w - clip.right;
    }
    if (by < clip.top) {
        vS -= clip.top - by;
        by = clip.top;
    }
    if (by + h > clip.bottom) {
        vE -= by + h - clip.bottom;
    }
    if (uS + uE <= 0 || vS + vE <= 0) {
        return;
    }
    // ClipRect is taken as it is, so it may reach past the frame; what
    // falls outside the frame is dropped here.
    uS = std::min(uS, static_cast<int>(x));
    uE = std::min(uE, SCREEN_WIDTH - x);
    vS = std::min(vS, static_cast<int>(y));
    vE = std::min(vE, SCREEN_HEIGHT - y);
    if (uS + uE <= 0 || vS + vE <= 0) {
        return;
    }

    // Both bounds are 16-bit values: from 128 pixels up they are negative
    // and no pixel passes.
    const int32_t boundX = static_cast<int16_t>(w * 256) - 1;
    const int32_t boundY = static_cast<int16_t>(h * 256);
    if (boundX <= 1 || boundY <= 1) {
        return;
    }
    const bool mirrorX = (flags & BMAP_MIRROR_X) != 0;
    const bool mirrorY = (flags & BMAP_MIRROR_Y) != 0;

    // The sums at the first pixel of the first row, then stepped: along a
    // row sx += C, sy -= S; down a row the row start gains S and C.
    int32_t rowSx = -uS * c + -vS * s + halfW * 256;
    int32_t rowSy = -vS * c + uS * s + halfH * 256;
    const int run = uS + uE;
    for (int v = -vS; v < vE; ++v) {
        uint8_t* dst = backBuffer + (y + v) * SCREEN_WIDTH + (x - uS);
        int32_t sx = rowSx;
        int32_t sy = rowSy;
        for (int i = 0; i < run; ++i) {
            if (sx > 0 && sx < boundX && sy > 0 && sy < boundY) {
                int col = sx >> 8;
                int row = sy >> 8;
                if (mirrorX) {
                    col = w - 1 - col;
                }
                if (mirrorY) {
                    row = h - 1 - row;
                }
                const uint8_t p = b.pixels[row * w + col];
                if (p != 0) {
                    dst[i] = p;
                }
            }
            sx += c;
            sy -= s;
        }
        rowSx += s;
        rowSy += c;
    }
}
