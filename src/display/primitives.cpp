// Pixels, spans, rectangles, circles and the small arithmetic helpers.
//
// The routines without clipping of their own still never write outside the
// frame: a span is cut to the frame once, before any byte is written, and a
// single pixel is tested on its own.  Every pixel inside the frame lands
// exactly where the unclipped routine would put it.
#include <climits>
#include <cmath>
#include <cstring>

#include "display/draw.h"
#include "display/graphics.h"
#include "util/bytes16.h"
#include "util/extended.h"

namespace {

inline bool inFrame(int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(SCREEN_WIDTH) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(SCREEN_HEIGHT);
}

// n bytes of c from p.  Rows are short (320 bytes at most), so the call
// and set-up of memset cost as much as the stores; this writes 16 bytes at
// a time and ends with one store that overlaps the last, never past p + n.
inline void fillSpan(uint8_t* p, uint8_t c, int n) {
    if (n >= 16) {
        Bytes16 v;
        std::memset(&v, c, sizeof v);
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            store16(p + i, v);
        }
        if (i < n) {
            store16(p + n - 16, v);
        }
    } else if (n >= 8) {
        const uint64_t w = 0x0101010101010101ull * c;
        std::memcpy(p, &w, 8);
        std::memcpy(p + n - 8, &w, 8);
    } else if (n >= 4) {
        const uint32_t w = 0x01010101u * c;
        std::memcpy(p, &w, 4);
        std::memcpy(p + n - 4, &w, 4);
    } else {
        for (int i = 0; i < n; ++i) {
            p[i] = c;
        }
    }
}

// Row y from x1 to x2 inclusive, cut to the frame.
inline void fillRow(int y, int x1, int x2, uint8_t c) {
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(SCREEN_HEIGHT)) {
        return;
    }
    if (x1 < 0) {
        x1 = 0;
    }
    if (x2 > SCREEN_WIDTH - 1) {
        x2 = SCREEN_WIDTH - 1;
    }
    if (x1 <= x2) {
        fillSpan(backBuffer + y * SCREEN_WIDTH + x1, c, x2 - x1 + 1);
    }
}

// Column x from y1 to y2 inclusive, cut to the frame; nothing when x is off
// the frame.
inline void fillColumn(int x, int y1, int y2, uint8_t c) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(SCREEN_WIDTH)) {
        return;
    }
    if (y1 < 0) {
        y1 = 0;
    }
    if (y2 > SCREEN_HEIGHT - 1) {
        y2 = SCREEN_HEIGHT - 1;
    }
    uint8_t* p = backBuffer + y1 * SCREEN_WIDTH + x;
    for (int y = y1; y <= y2; ++y, p += SCREEN_WIDTH) {
        *p = c;
    }
}

}  // namespace

void putPixel(int16_t x, int16_t y, int16_t colour) {
    if (backBuffer != nullptr && inFrame(x, y)) {
        backBuffer[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(colour);
    }
}

void drawVLine(int16_t x, int16_t y1, int16_t y2, int16_t colour) {
    if (backBuffer == nullptr || x > 319 || x < 0 || y1 > y2) {
        return;
    }
    fillColumn(x, y1, y2, static_cast<uint8_t>(colour));
}

void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (backBuffer == nullptr || y1 > y2 || x2 < x1) {
        return;
    }
    const uint8_t c = static_cast<uint8_t>(colour);
    const int top = y1 < 0 ? 0 : y1;
    const int bottom = y2 > SCREEN_HEIGHT - 1 ? SCREEN_HEIGHT - 1 : y2;
    const int left = x1 < 0 ? 0 : x1;
    const int right = x2 > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : x2;
    if (top > bottom || left > right) {
        return;
    }
    const int count = right - left + 1;
    uint8_t* p = backBuffer + top * SCREEN_WIDTH + left;
    if (count == SCREEN_WIDTH) {
        // Whole rows are one contiguous block.
        std::memset(p, c, static_cast<size_t>(count) * static_cast<size_t>(bottom - top + 1));
        return;
    }
    for (int y = top; y <= bottom; ++y, p += SCREEN_WIDTH) {
        fillSpan(p, c, count);
    }
}

void drawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (backBuffer == nullptr || x2 < x1) {
        return;
    }
    const uint8_t c = static_cast<uint8_t>(colour);
    fillRow(y1, x1, x2, c);
    if (y2 > y1) {
        if (y2 - y1 > 1) {
            fillColumn(x1, y1 + 1, y2 - 1, c);
            fillColumn(x2, y1 + 1, y2 - 1, c);
        }
        fillRow(y2, x1, x2, c);
    }
}

void drawCircle(int16_t cx, int16_t cy, int16_t r, int16_t colour) {
    if (backBuffer == nullptr) {
        return;
    }
    // The step count is formed at the x87's precision: r * 0.7071 can land
    // a hair below a whole number that a double product would round up to.
    const int n = static_cast<int>(static_cast<Extended>(r) * 0.7071) + 1;
    if (n <= 0) {
        return;
    }
    const uint8_t c = static_cast<uint8_t>(colour);
    const int left = ClipRect.left;
    const int top = ClipRect.top;
    const int right = ClipRect.right;
    const int bottom = ClipRect.bottom;
    // The strict ClipRect test, and the frame besides (ClipRect can be set
    // to anything).
    auto plot = [&](int x, int y) {
        if (left < x && x < right && top < y && y < bottom && inFrame(x, y)) {
            backBuffer[y * SCREEN_WIDTH + x] = c;
        }
    };
    // r^2 in 32 bits: the same as the 16-bit square for |r| <= 181, and the
    // true square beyond, where 16 bits would wrap.
    const int32_t r2 = static_cast<int32_t>(r) * r;
    int32_t i2 = 0;  // i^2 as the running sum of the odd numbers
    for (int i = 0; i < n; ++i) {
        // A double square root and sums give the same truncations as
        // extended precision: r^2 - i^2 is a whole number below 2^30, so s
        // is either whole (and exact) or at least 1/65537 away from any
        // whole number, far beyond either format's rounding.
        const double s = std::sqrt(static_cast<double>(r2 - i2));
        const int xPlus = static_cast<int>(cx + s);
        const int xMinus = static_cast<int>(cx - s);
        const int yPlus = static_cast<int>(cy + s);
        const int yMinus = static_cast<int>(cy - s);
        plot(cx + i, yPlus);
        plot(xPlus, cy + i);
        plot(xPlus, cy - i);
        plot(cx + i, yMinus);
        plot(cx - i, yMinus);
        plot(xMinus, cy - i);
        plot(xMinus, cy + i);
        plot(cx - i, yPlus);
        i2 += 2 * i + 1;
    }
}

int16_t insideClip(int16_t x, int16_t y) {
    return (ClipRect.left < x && x < ClipRect.right && ClipRect.top < y && y < ClipRect.bottom) ? 1 : 0;
}

int16_t sideOfLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py) {
    if (x1 == x2) {
        const int16_t r = px >= x2 ? 1 : 0;
        return y2 < y1 ? r : static_cast<int16_t>(1 - r);
    }
    // The differences wrap as 16-bit integers; the rest is extended
    // precision.  x2 - x1 cannot wrap to 0 for distinct 16-bit values.
    const int16_t across = static_cast<int16_t>(px - x1);
    const int16_t rise = static_cast<int16_t>(y2 - y1);
    const int16_t run = static_cast<int16_t>(x2 - x1);
    const Extended yL = y1 + static_cast<Extended>(across) * rise / run;
    const int16_t r = yL <= py ? 1 : 0;
    return x2 >= x1 ? r : static_cast<int16_t>(1 - r);
}

namespace {

int32_t fixedFromLength(Extended sumOfSquares) {
    const Extended length = sqrt(sumOfSquares) * 256.0;
    if (length >= 2147483648.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(length);
}

}  // namespace

int32_t length2Fixed(int32_t a, int32_t b) {
    const Extended wa = a / 256;
    const Extended wb = b / 256;
    return fixedFromLength(wa * wa + wb * wb);
}

int32_t length3Fixed(int32_t a, int32_t b, int32_t c) {
    const Extended wa = a / 256;
    const Extended wb = b / 256;
    const Extended wc = c / 256;
    return fixedFromLength(wa * wa + wb * wb + wc * wc);
}

int16_t powerOfTwo(int16_t n) {
    if (n < 0 || n > 15) {
        return 0;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(1u << n));
}
