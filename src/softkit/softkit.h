// The toolkit in one include: the emulated PC's program interface, the
// display and its drawing, the keyboard, mouse and clock, palettes and PCX
// pictures, colour matching and blends, the sprite bank and its blitters,
// the random numbers, and the main-loop helper (softkit/app.h, which needs
// softkit::app linked).  docs/toolkit/REFERENCE.md lists every function
// these headers declare.
//
// Left out, to be included by name where a program wants them: the bodies
// of the demo (sim/), the wireframe that draws them (display/wireframe.h),
// the arithmetic (util/extended.h), the file helpers of util/, the devices
// behind the PC (platform/devices.h, for front ends) and the front ends
// themselves (frontend/).
#pragma once

#include "display/draw.h"
#include "display/graphics.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/scan_codes.h"
#include "input/ticks.h"
#include "palette/colour.h"
#include "palette/palette.h"
#include "palette/pcx.h"
#include "platform/pc.h"
#include "softkit/app.h"
#include "sprites/bank.h"
#include "sprites/blit.h"
#include "sprites/transform.h"
#include "sprites/trig.h"
#include "util/random.h"
