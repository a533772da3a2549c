// The frame memory as the monitor shows it: each byte through the DAC's
// pixel mask (port 3C6h), then the DAC entry it selects, the 6-bit
// components widened to 8 bits as (v << 2) | (v >> 4).  Every picture a
// front end makes of the frame (the window, the page, PNG screenshots, GIF
// recordings) goes through frameAsShown.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace common {

struct ShownFrame {
    uint8_t index[pc::FRAME_BYTES];  // each pixel's DAC entry: its byte through the pixel mask
    uint8_t colour[256][3];          // each DAC entry as 8-bit red, green and blue
};

// The frame memory, the pixel mask and the DAC as they stand.
void frameAsShown(ShownFrame& out);

// A shown frame as 320 x 200 RGBA, row after row, alpha 255 (FRAME_BYTES
// * 4 bytes): the picture a browser's ImageData takes.
void shownRgba(const ShownFrame& shown, uint8_t* out);

// The frame as it stands, so (frameAsShown, then shownRgba).
void frameRgba(uint8_t* out);

}  // namespace common
