/*
 * Takes a snapshot of the frame memory and the DAC, and expands such a snapshot to RGBA bytes.
 */
#include "frontend/common/frame_rgb.h"

#include "platform/devices.h"

namespace common {

void frameAsShown(ShownFrame& out) {
    const uint8_t mask = pc::vga.pixelMask;
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        // With a mask of 0x0F, byte 0x35 selects entry 5.
        out.index[i] = pc::vga.frame[i] & mask;
    }
    for (int i = 0; i < 256; ++i) {
        pc::dacRgb8(i, out.colour[i]);
    }
}

void shownRgba(const ShownFrame& shown, uint8_t* out) {
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        const uint8_t* c = shown.colour[shown.index[i]];
        out[i * 4 + 0] = c[0];
        out[i * 4 + 1] = c[1];
        out[i * 4 + 2] = c[2];
        out[i * 4 + 3] = 255;
    }
}

void frameRgba(uint8_t* out) {
    // Static keeps this large buffer off the stack, but calls share it, so they must not overlap.
    static ShownFrame shown;
    frameAsShown(shown);
    shownRgba(shown, out);
}

}  // namespace common
