// Colour matching against the working palette, and the blend table.
#pragma once

#include <cstdint>

#include "palette/palette.h"

// Where the blend rows start, how far apart they are, and how many there
// are (palette entries 0-253).
constexpr int BLEND_BASE = 8960;
constexpr int BLEND_ROW_STRIDE = 31;
constexpr int BLEND_STEPS = 32;
constexpr int BLEND_ROWS = 254;
// One past the last position a build writes (row 253's step 0).
constexpr int BLEND_TABLE_SIZE = BLEND_BASE + BLEND_ROW_STRIDE * (BLEND_ROWS - 1) + BLEND_STEPS + 1;

// Step s (0-31) of row k is at BLEND_BASE + 31k + (32 - s): a row read from
// BLEND_BASE + 31k + 1 runs from step 31 (nearest the target) to step 0 (the
// entry's own colour), which is also the next row's step 31 and is
// overwritten by it.  All zero until the first build.
extern uint8_t blendTable[BLEND_TABLE_SIZE];

// The index of the workPalette entry nearest to colour by the sum of the
// absolute component differences.  The first entry equal to colour is
// returned at once; of entries at the same distance the lowest wins.
uint8_t nearestColour(const RGB& colour);

// For each palette entry k from 0 to 253, the nearest colours of the 32
// mixes of its colour toward target, stepped in 8.8 fixed point: step s is
// x0 + floor(s * (target.x - x0) / 32) per component, step 0 the entry's own
// colour, the target itself never reached.  After every value stored it
// polls the machine and reads Esc; when Esc is down it calls stopGraphics
// and ends the program with status 0, the table left part built.
void buildBlendTable(const RGB& target);
