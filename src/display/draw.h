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
