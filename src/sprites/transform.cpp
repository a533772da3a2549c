#include "sprites/transform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "sprites/row_ops.h"
#include "sprites/trig.h"

namespace {

// The scaled blitter's window: columns 0-318, rows 0-198.
constexpr int SCALED_LAST_COLUMN = SCREEN_WIDTH - 2;
constexpr int SCALED_LAST_ROW = SCREEN_HEIGHT - 2;

// Division by one step of the rotated blitter's sums, C or S, many times a
// call: through a 32.32 reciprocal taken once, with the quotient then put
// right by exact integer tests, so no row needs a divide instruction.
struct Divisor {
    int32_t d;     // > 0
    uint64_t inv;  // floor(2^32 / d)
};

inline Divisor makeDivisor(int32_t d) { return {d, (uint64_t{1} << 32) / static_cast<uint64_t>(d)}; }

// floor(m / d) for m >= 0 (m below 2^20, so the estimate is off by at most one).
inline int32_t floorDivNonNegative(int32_t m, const Divisor& v) {
    int32_t q = static_cast<int32_t>((static_cast<uint64_t>(m) * v.inv) >> 32);
    while (q * v.d > m) {
        --q;
    }
    while ((q + 1) * v.d <= m) {
        ++q;
    }
    return q;
}

inline int32_t floorDiv(int32_t n, const Divisor& v) {
    return n >= 0 ? floorDivNonNegative(n, v) : -floorDivNonNegative(-n + v.d - 1, v);
}
inline int32_t ceilDiv(int32_t n, const Divisor& v) { return -floorDiv(-n, v); }

// Narrows [first, end) to the i with lo < a + i * d < hi; v divides by |d|.
// The sums and bounds stay well inside 32 bits: |a| and the bounds are
// below 2^17 and |d| is at most 255.
void narrowOpen(int32_t a, int32_t d, const Divisor& v, int32_t lo, int32_t hi, int32_t& first, int32_t& end) {
    if (d == 0) {
        if (!(lo < a && a < hi)) {
            end = first;
        }
        return;
    }
    int32_t from;
    int32_t to;
    if (d > 0) {
        from = floorDiv(lo - a, v) + 1;
        to = ceilDiv(hi - a, v);
    } else {
        from = floorDiv(a - hi, v) + 1;
        to = ceilDiv(a - lo, v);
    }
    first = std::max(first, from);
    end = std::min(end, to);
}

// One call's rows of the rotated blitter: `count` rows of `run` pixels
// from dst, the source sums starting at (rowSx, rowSy).
struct RotatedRows {
    const uint8_t* pixels;
    int width, height;
    int32_t c, s;
    int32_t boundX, boundY;
    int run;
    int32_t rowSx, rowSy;
    uint8_t* dst;
    int count;
};

// Each pixel of a row is drawn only where 0 < sx < boundX and
// 0 < sy < boundY.  Both sums are linear along the row, so the pixels that
// pass form one run, found once per row; inside it no test is needed.
template <bool MIRROR_X, bool MIRROR_Y>
void drawRotatedRows(const RotatedRows& g) {
    // Locals, not the record's fields: a byte store may alias anything, so
    // fields would be reloaded after every pixel.
    const uint8_t* const pixels = g.pixels;
    const int width = g.width;
    const int height = g.height;
    const int32_t c = g.c;
    const int32_t s = g.s;
    const Divisor byC = makeDivisor(c != 0 ? std::abs(c) : 1);
    const Divisor byS = makeDivisor(s != 0 ? std::abs(s) : 1);
    int32_t rowSx = g.rowSx;
    int32_t rowSy = g.rowSy;
    uint8_t* dst = g.dst;
    for (int v = 0; v < g.count; ++v) {
        int32_t first = 0;
        int32_t end = g.run;
        narrowOpen(rowSx, c, byC, 0, g.boundX, first, end);
        narrowOpen(rowSy, -s, byS, 0, g.boundY, first, end);
        int32_t sx = rowSx + first * c;
        int32_t sy = rowSy - first * s;
        for (int32_t i = first; i < end; ++i) {
            int col = sx >> 8;
            int row = sy >> 8;
            if (MIRROR_X) {
                col = width - 1 - col;
            }
            if (MIRROR_Y) {
                row = height - 1 - row;
            }
            dst[i] = sprite_rows::keyed(pixels[row * width + col], dst[i]);
            sx += c;
            sy -= s;
        }
        rowSx += s;
        rowSy += c;
        dst += SCREEN_WIDTH;
    }
}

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

    // At natural size and other steps of one the kept columns are one
    // contiguous run of the source, which is copied like an unscaled row.
    bool contiguous = true;
    for (int i = 1; i < columns && contiguous; ++i) {
        contiguous = srcColumn[i] == srcColumn[0] + i;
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
                if (contiguous) {
                    sprite_rows::copyKeyed(dst, src + srcColumn[0], columns);
                } else {
                    sprite_rows::gatherKeyed(dst, src, srcColumn, columns);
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
    RotatedRows rows;
    rows.pixels = b.pixels;
    rows.width = w;
    rows.height = h;
    rows.c = c;
    rows.s = s;
    rows.boundX = boundX;
    rows.boundY = boundY;
    rows.run = uS + uE;
    rows.rowSx = -uS * c + -vS * s + halfW * 256;
    rows.rowSy = -vS * c + uS * s + halfH * 256;
    rows.dst = backBuffer + (y - vS) * SCREEN_WIDTH + (x - uS);
    rows.count = vS + vE;
    if (mirrorX) {
        mirrorY ? drawRotatedRows<true, true>(rows) : drawRotatedRows<true, false>(rows);
    } else {
        mirrorY ? drawRotatedRows<false, true>(rows) : drawRotatedRows<false, false>(rows);
    }
}
