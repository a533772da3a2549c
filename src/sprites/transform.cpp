#include "sprites/transform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "sprites/row_ops.h"
#include "sprites/trig.h"

namespace {

// The scaled blitter's window: columns 0-318, rows 0-198.
constexpr int SCALED_LAST_COLUMN = SCREEN_WIDTH - 2;
constexpr int SCALED_LAST_ROW = SCREEN_HEIGHT - 2;

// floor(n / d) for d > 0.
inline int32_t floorDiv(int32_t n, int32_t d) {
    const int32_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// floor(N / D) for a numerator N that moves by the same amount every row,
// kept as quotient and remainder so that no row divides.  D > 0.
struct FloorSteps {
    int32_t q, r;    // N = q D + r, 0 <= r < D
    int32_t d;       // D
    int32_t dq, dr;  // the per-row change of N, the same way

    FloorSteps(int32_t n, int32_t divisor, int32_t perRow) : d(divisor) {
        q = floorDiv(n, d);
        r = n - q * d;
        dq = floorDiv(perRow, d);
        dr = perRow - dq * d;
    }
    void next() {
        q += dq;
        r += dr;
        const bool carry = r >= d;
        r -= carry ? d : 0;
        q += carry ? 1 : 0;
    }
};

// For every row, the pixels i of the row with lo < a + i * d < hi, where a
// moves by `perRow` from one row to the next: [first, end) with, D = |d|,
//   d > 0:  first = floor((lo - a) / D) + 1,  end = ceil((hi - a) / D)
//   d < 0:  first = floor((a - hi) / D) + 1,  end = ceil((a - lo) / D)
// (a ceiling being floor((n + D - 1) / D)), each a FloorSteps.  With d = 0
// a row is all in or all out.
class OpenRange {
public:
    OpenRange(int32_t a, int32_t d, int32_t perRow, int32_t lo, int32_t hi)
        : d_(d), a_(a), perRow_(perRow), lo_(lo), hi_(hi),
          first_(d > 0 ? lo - a : a - hi, d != 0 ? std::abs(d) : 1, d > 0 ? -perRow : perRow),
          end_((d > 0 ? hi - a : a - lo) + std::abs(d) - 1, d != 0 ? std::abs(d) : 1, d > 0 ? -perRow : perRow) {}

    // Narrows [from, to) to this row's pixels, then moves on to the next row.
    void cut(int32_t& from, int32_t& to) {
        if (d_ == 0) {
            if (!(lo_ < a_ && a_ < hi_)) {
                to = from;
            }
            a_ += perRow_;
            return;
        }
        from = std::max(from, first_.q + 1);
        to = std::min(to, end_.q);
        first_.next();
        end_.next();
    }

private:
    int32_t d_;
    int32_t a_, perRow_, lo_, hi_;  // read with d == 0 only
    FloorSteps first_, end_;
};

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
    const uint8_t* frameEnd;  // no 8-byte store reaches past this
};

// Each pixel of a row is drawn only where 0 < sx < boundX and
// 0 < sy < boundY.  Both sums are linear along the row, so the pixels that
// pass form one run, found once per row by exact integer steps; inside it
// no test is needed.
//
// Inside the run both sums lie in (0, 2^15), so they travel packed in one
// 64-bit word, sx in the low half and sy in the high: adding the packed
// step (-S in the high half, C in the low, as one 64-bit sum) moves both,
// and no borrow or carry crosses the halves because neither leaves its
// range.  Eight pixels at a time are gathered into a word and stored
// through the transparency mask with one 8-byte read and write of the
// frame; a last short word is gathered with zeros (transparent) above it.
template <bool MIRROR_X, bool MIRROR_Y>
void drawRotatedRows(const RotatedRows& g) {
    const int width = g.width;
    const int32_t c = g.c;
    const int32_t s = g.s;
    const uint64_t step =
        (static_cast<uint64_t>(static_cast<int64_t>(-s)) << 32) + static_cast<uint64_t>(static_cast<int64_t>(c));
    OpenRange xs(g.rowSx, c, s, 0, g.boundX);
    OpenRange ys(g.rowSy, -s, c, 0, g.boundY);
    int32_t rowSx = g.rowSx;
    int32_t rowSy = g.rowSy;
    uint8_t* dst = g.dst;
    const uint8_t* const frameEnd = g.frameEnd;

    // Where each source row (mirrored, if so) starts, and which way its
    // columns run: a pixel costs a load rather than a multiply.  The height
    // is below 128 here (from 128 up nothing passes the bounds).
    const uint8_t* rowStart[128];
    for (int r = 0; r < g.height && r < 128; ++r) {
        const int from = MIRROR_Y ? g.height - 1 - r : r;
        rowStart[r] = g.pixels + from * width + (MIRROR_X ? width - 1 : 0);
    }
    auto pixelAt = [&rowStart](uint64_t sums) -> uint64_t {
        const intptr_t col = static_cast<intptr_t>(static_cast<uint32_t>(sums) >> 8);
        const uint8_t* const line = rowStart[sums >> 40];
        return line[MIRROR_X ? -col : col];
    };

    for (int v = 0; v < g.count; ++v) {
        int32_t first = 0;
        int32_t end = g.run;
        xs.cut(first, end);
        ys.cut(first, end);
        if (first < end) {
            const int32_t sx = rowSx + first * c;
            const int32_t sy = rowSy - first * s;
            uint64_t sums = (static_cast<uint64_t>(static_cast<uint32_t>(sy)) << 32) | static_cast<uint32_t>(sx);
            uint8_t* out = dst + first;
            int left = end - first;
            for (; left >= 8; left -= 8) {
                uint64_t word = 0;
                for (int k = 0; k < 8; ++k) {
                    word |= pixelAt(sums) << (8 * k);
                    sums += step;
                }
                sprite_rows::storeKeyed8(out, word);
                out += 8;
            }
            if (left > 0) {
                uint64_t word = 0;
                for (int k = 0; k < left; ++k) {
                    word |= pixelAt(sums) << (8 * k);
                    sums += step;
                }
                sprite_rows::storeKeyedTail(out, word, left, frameEnd);
            }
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

    // The error sums, walked source column by source column, emit column k
    // (0 <= k <= SW - 2) at source column floor((k + 1) W / SW): the sum
    // gains SW a source column and gives up W an emitted column.  Only the
    // columns inside the window are wanted, so they are taken from that
    // closed form directly, the quotient carried from column to column.
    const int kFirst = std::max(0, -x0);
    const int kEnd = std::min(sw - 1, SCALED_LAST_COLUMN + 1 - x0);
    if (kFirst >= kEnd) {
        return;
    }
    // Seven more entries, copies of the last, for gatherKeyed's last word.
    int16_t srcColumn[SCALED_LAST_COLUMN + 1 + 7];
    const int columns = kEnd - kFirst;
    {
        FloorSteps col((kFirst + 1) * w, sw, w);
        for (int i = 0; i < columns; ++i) {
            srcColumn[i] = static_cast<int16_t>(col.q);
            col.next();
        }
        for (int i = columns; i < columns + 7; ++i) {
            srcColumn[i] = srcColumn[columns - 1];
        }
    }

    // At natural size and other steps of one the kept columns are one
    // contiguous run of the source, which is copied like an unscaled row.
    bool contiguous = true;
    for (int i = 1; i < columns && contiguous; ++i) {
        contiguous = srcColumn[i] == srcColumn[0] + i;
    }

    // Rows the same way with SH and H - 1: row j (0 <= j < SH) shows source
    // row floor((j + 1) (H - 1) / SH).
    const int jFirst = std::max(0, -y0);
    const int jEnd = std::min(sh, SCALED_LAST_ROW + 1 - y0);
    const uint8_t* const srcEnd = b.pixels + w * h;
    const uint8_t* const frameEnd = backBuffer + FRAME_SIZE;
    uint8_t* dst = backBuffer + (y0 + jFirst) * SCREEN_WIDTH + x0 + kFirst;
    FloorSteps row((jFirst + 1) * (h - 1), sh, h - 1);
    for (int j = jFirst; j < jEnd; ++j) {
        const uint8_t* src = b.pixels + row.q * w;
        if (contiguous) {
            sprite_rows::copyKeyed(dst, src + srcColumn[0], columns, srcEnd, frameEnd);
        } else {
            sprite_rows::gatherKeyed(dst, src, srcColumn, columns, frameEnd);
        }
        row.next();
        dst += SCREEN_WIDTH;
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
    rows.frameEnd = backBuffer + FRAME_SIZE;
    if (mirrorX) {
        mirrorY ? drawRotatedRows<true, true>(rows) : drawRotatedRows<true, false>(rows);
    } else {
        mirrorY ? drawRotatedRows<false, true>(rows) : drawRotatedRows<false, false>(rows);
    }
}
