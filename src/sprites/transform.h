// The transforming sprite blitters: scaled by an 8.8 factor, and turned by
// one of 1920 angle steps through sinTable and cosTable.  Colour 0 is
// transparent in both.
#pragma once

#include <cstdint>

// Flags of drawBMapRotated; only bits 0 and 1 are read.  They act on the
// source before the turn.
constexpr int16_t BMAP_MIRROR_X = 1;  // source columns reversed
constexpr int16_t BMAP_MIRROR_Y = 2;  // source rows reversed

// Draws slot's W x H bitmap scaled by scale / 256 around (x, y).
// SW = (W * scale) >> 8 and SH = ((H - 1) * scale) >> 8; the top-left is
// (x - SW / 2, y - SH / 2).  Two error sums pick the source: destination
// column k (0 <= k <= SW - 2) shows source column floor((k + 1) * W / SW),
// row j (0 <= j <= SH - 1) source row floor((j + 1) * (H - 1) / SH), so the
// sprite comes out SW - 1 columns by SH rows and at scale 256 loses its
// source column 0 and row 0.  Only screen columns 0-318 and rows 0-198 are
// written, whatever ClipRect holds; what lies beyond is cut, and what is
// inside shows as it would uncut.  A free slot, a number outside 0-254,
// scale <= 0, SH <= 0 or a missing back buffer draws nothing.
void drawBMapScaled(int16_t slot, int16_t scale, int16_t x, int16_t y);

// Draws slot's W x H bitmap turned about (x, y) by table angle `angle`
// (0-1920; a larger index turns clockwise on screen), mirrored first by
// the flags.  The destination box is 2 * (W / 2) x 2 * (H / 2) pixels from
// (x - W / 2, y - H / 2); it is cut to ClipRect, keeping columns from left
// inclusive to right exclusive and rows from top to bottom likewise, the
// right and bottom cuts measured with W and H rather than the box.  Each
// box pixel at offset (u, v) from (x, y) reads the source at
// sx = u * C + v * S + (W / 2) * 256, sy = v * C - u * S + (H / 2) * 256
// (C and S the table entries), and only when 0 < sx < W * 256 - 1 and
// 0 < sy < H * 256 with both bounds taken as 16-bit values: a bitmap 128 or
// more wide or high draws nothing.  Writes outside the 320x200 frame are
// dropped.  A free slot, a number outside 0-254, an angle outside 0-1920
// or a missing back buffer draws nothing.
void drawBMapRotated(int16_t slot, int16_t x, int16_t y, int16_t angle, int16_t flags);
