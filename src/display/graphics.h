// The display: mode switching, the back buffer every drawing routine writes
// into, the clip rectangle, and presentation to the frame memory.
//
// Frame layout everywhere: 320 columns x 200 rows, one palette index per
// byte, pixel (x, y) at offset y * 320 + x, 64000 bytes.
#pragma once

#include <cstdint>

#include "platform/pc.h"

constexpr int SCREEN_WIDTH = pc::FRAME_WIDTH;
constexpr int SCREEN_HEIGHT = pc::FRAME_HEIGHT;
constexpr int FRAME_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int BACK_BUFFER_SIZE = FRAME_SIZE + 1;  // one spare byte, kept 0, never shown

// Four exclusive bounds: (x, y) is inside when left < x < right and
// top < y < bottom, all signed and strict.
struct ClipRectangle {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
extern ClipRectangle ClipRect;

// Null until startGraphics; never freed.
extern uint8_t* backBuffer;
// The VGA frame memory.
extern uint8_t* const videoMemory;

// Mode 13h, "\nCalling Initialize...", ClipRect (0, 0, 319, 199), keyboard
// handler, cleared back buffer.  When the back buffer cannot be had, the
// display is shut down again and the program ends with status 1.
void startGraphics();
// "\nShutting Down...", text mode, keyboard handler removed.
void stopGraphics();
// Takes the 64001-byte block, all zero.  On failure prints
// "\ncouldn't allocate screen buffer" and leaves backBuffer null.
void allocBackBuffer();
void clearBackBuffer();
// The 64000 frame bytes to the frame memory at once.
void copyToScreen();
// Waits while the retrace bit reads 1, then copies.
void presentFrame();
void resetClipFull();
void setClipRect(int16_t left, int16_t top, int16_t right, int16_t bottom);
