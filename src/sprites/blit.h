// The unscaled sprite blitters: a bank bitmap into the back buffer,
// colour 0 transparent, clipped to the whole 320x200 screen (ClipRect is
// not read).
#pragma once

#include <cstdint>

// Placement flags; only bits 0 and 1 are read.
constexpr int16_t BMAP_CENTRE = 1;  // (x, y) is the middle: x -= width / 2, y -= height / 2
constexpr int16_t BMAP_BASE = 2;    // the sprite stands on (x, y): x -= width / 2, y -= height

// Copies slot's bitmap with its top-left corner at (x, y) as moved by the
// flags (both flags: both moves, one after the other).  Every column 0-319
// and row 0-199 can be written; the rest of the bitmap is cut off.  Pixels
// of colour 0 leave the back buffer as it was.  A free slot, a number
// outside 0-254 or a missing back buffer draws nothing.
void drawBMap(int16_t slot, int16_t x, int16_t y, int16_t flags);

// The same, with every drawn source colour p stored as colourMap[p], a
// table of 256 entries; the transparency test is on the source byte, so a
// map entry of 0 draws 0, and entry 0 is never drawn.  A null colourMap
// draws nothing.
void drawBMapRemapped(int16_t slot, int16_t x, int16_t y, int16_t flags, const uint8_t* colourMap);
