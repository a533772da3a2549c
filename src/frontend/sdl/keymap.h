// SDL key positions onto the PC key table (frontend/common/pc_keys.h),
// which gives the bytes each key sends.
//
// Keys are taken by position (SDL scan codes, not key symbols), so any
// layout gives the keys where a US keyboard has them.
#pragma once

#include <SDL.h>

#include "frontend/common/pc_keys.h"

namespace sdlfront {

// The PC key at the position; None for a key the PC keyboard does not
// have.
common::PcKey pcKeyOf(SDL_Scancode key);

}  // namespace sdlfront
