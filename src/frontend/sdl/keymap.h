// SDL key positions to the bytes a PC keyboard sends in scan-code set 1.
//
// Keys are taken by position (SDL scan codes, not key symbols), so any
// layout gives the keys where a US keyboard has them.  A make code goes out
// on press and at each typematic repeat, the make code + 80h on release;
// the grey keys (the separate cursor block, the keypad's Enter and slash,
// the right-hand Ctrl and Alt, the Windows keys) send E0h before each.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdlfront {

struct ScanBytes {
    uint8_t count = 0;
    uint8_t bytes[6] = {};
};

// The bytes for a press (down) or release of the key; count 0 for a key the
// PC keyboard does not have (and for the release of Pause, which sends
// nothing).
ScanBytes keyBytes(SDL_Scancode key, bool down);

}  // namespace sdlfront
