// Drawing primitives over the 320x200 frame.
#pragma once

#include <cstdint>

// A screen point packed as drawLine takes it: x in the low 16 bits, y in
// the high 16 bits, both signed.
constexpr uint32_t packPoint(int16_t x, int16_t y) {
    return static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// An integer line from p1 to p2 into a 320-wide frame, with no clipping of
// its own.  x major: the error threshold is e > dx, so the line ends a row
// short on column x2; y major (ties included): the threshold is e > 0 with
// a subtraction of dy, and the line ends on p2.  max(dx, dy) + 1 pixels,
// p1 first.  Pixels that fall outside the 64000-byte frame are dropped;
// every other pixel lands where the walk puts it.
void drawLine(uint32_t p1, uint32_t p2, int16_t colour, uint8_t* destination);

// --- the rest of the primitives (primitives.cpp) -------------------------
//
// All of them draw into backBuffer and do nothing while it is null.  Only
// drawCircle looks at ClipRect; drawVLine tests its column.  The others
// draw exactly what they are asked for, but a pixel outside the 320x200
// frame is dropped rather than written into another row or past the block.
// Colours are stored as their low 8 bits.

// One pixel at offset y * 320 + x.
void putPixel(int16_t x, int16_t y, int16_t colour);

// Column x from row y1 down to row y2 inclusive.  Nothing when x is not in
// 0-319 or y1 > y2.
void drawVLine(int16_t x, int16_t y1, int16_t y2, int16_t colour);

// The outline of the rectangle with inclusive corners (x1, y1) and (x2, y2):
// row y1 from x1 to x2, then, when y2 > y1, columns x1 and x2 of every row
// strictly between and row y2 from x1 to x2.  When y2 <= y1 only row y1 is
// drawn.  Nothing when x2 < x1.
void drawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// Rows y1 to y2, columns x1 to x2, all inclusive.  Nothing when y1 > y2 or
// x2 < x1.
void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// An eight-way symmetric outline, one square root per step: for i from 0
// to trunc(r * 0.7071), s = sqrt(r^2 - i^2) and the eight points
// (cx + i, trunc(cy + s)), (trunc(cx + s), cy + i), (trunc(cx + s), cy - i),
// (cx + i, trunc(cy - s)), (cx - i, trunc(cy - s)), (trunc(cx - s), cy - i),
// (trunc(cx - s), cy + i), (cx - i, trunc(cy + s)), each drawn only when it
// is strictly inside ClipRect.  r = 0 draws the centre, r = 1 and r = -1
// the four neighbours, r <= -2 nothing.  Radii above 181 draw the true
// circle (the square is taken in 32 bits).
void drawCircle(int16_t cx, int16_t cy, int16_t r, int16_t colour);

// 1 when left < x < right and top < y < bottom, else 0.
int16_t insideClip(int16_t x, int16_t y);

// Which side of the directed line from (x1, y1) to (x2, y2) the point
// (px, py) is on: 1 for the right-hand side with y growing downward.  A
// point on the line gives 1 for a line running rightward or straight up and
// 0 for one running leftward or straight down.
int16_t sideOfLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py);

// Lengths of 8.8 fixed-point vectors.  Each component loses its fraction
// first (divided by 256, toward zero); the square root of the sum of the
// squares, times 256, truncated.  A length too long for 32 bits gives
// INT32_MAX.
int32_t length2Fixed(int32_t a, int32_t b);
int32_t length3Fixed(int32_t a, int32_t b, int32_t c);

// 2^n in 16 bits for n from 0 to 15 (15 gives the bit pattern 8000h);
// any other n, negative included, gives 0.
int16_t powerOfTwo(int16_t n);
