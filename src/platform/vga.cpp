// The VGA in the two modes the program uses.
//
// Register map:
//   3C6h  pixel mask (read/write).  Kept and reported; the frame read-back
//         for screenshots applies it, as the DAC does to every pixel.
//   3C7h  write: DAC read index; the next three reads of 3C9h give red,
//         green, blue of that entry, then the index moves to the next one.
//         read: DAC state, 3 after a read index was set, 0 after a write index.
//   3C8h  write: DAC write index; the next three writes to 3C9h set red,
//         green, blue, then the index moves on.  read: the current write index.
//   3C9h  DAC data.  Components are 6 bits; the DAC keeps only bits 0-5.
//   3DAh  input status register 1; bit 3 is 1 during vertical retrace.
// The indexes are 8-bit registers, so an index of 256 is entry 0 and the
// auto-increment after entry 255 wraps to entry 0.
#include <cstring>

#include "platform/devices.h"

namespace pc {

namespace {

void logMode(int16_t mode) {
    if (vga.modeRequests < static_cast<uint32_t>(VgaDevice::MODE_LOG)) {
        vga.modeLog[vga.modeRequests] = mode;
    }
    ++vga.modeRequests;
}

}  // namespace

void setVideoMode(int16_t mode) {
    logMode(mode);
    vga.mode = mode;
    // The BIOS clears the screen on a mode set.
    std::memset(vga.frame, 0, sizeof vga.frame);
}

uint8_t* videoMemory() { return vga.frame; }

bool inRetrace(uint64_t nanos) {
    // Mode 13h draws 449 lines a refresh; the vertical sync pulse is lines
    // 412 and 413, after the 400 visible lines and the front porch.
    const uint64_t phase = nanos % REFRESH_NANOS;
    return phase >= REFRESH_NANOS * 412 / 449 && phase < REFRESH_NANOS * 414 / 449;
}

uint8_t readInputStatus() { return inPort(0x3DA); }

uint8_t vgaRead(uint16_t port) {
    switch (port) {
    case 0x3C6:
        return vga.pixelMask;
    case 0x3C7:
        return vga.dacState;
    case 0x3C8:
        return vga.writeIndex;
    case 0x3C9: {
        const uint8_t value = vga.dac[vga.readIndex][vga.readSub];
        if (++vga.readSub == 3) {
            vga.readSub = 0;
            ++vga.readIndex;  // 8-bit: 255 moves on to 0
        }
        return value;
    }
    case 0x3DA: {
        ++vga.statusReads;
        bool retrace = inRetrace(clock.nanos);
        if (vga.forcedRetraceReads > 0) {
            --vga.forcedRetraceReads;
            retrace = true;
        }
        return retrace ? 0x08 : 0x00;
    }
    default:
        return 0xFF;
    }
}

void vgaWrite(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C6:
        vga.pixelMask = value;
        break;
    case 0x3C7:
        vga.readIndex = value;
        vga.readSub = 0;
        vga.dacState = 3;
        break;
    case 0x3C8:
        vga.writeIndex = value;
        vga.writeSub = 0;
        vga.dacState = 0;
        break;
    case 0x3C9:
        vga.dac[vga.writeIndex][vga.writeSub] = value & 0x3F;
        if (++vga.writeSub == 3) {
            vga.writeSub = 0;
            ++vga.writeIndex;
        }
        break;
    default:
        break;
    }
}

void dacRgb8(int index, uint8_t rgb[3]) {
    const uint8_t* c = vga.dac[index & 0xFF];
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<uint8_t>((c[i] << 2) | (c[i] >> 4));
    }
}

}  // namespace pc
