// The resident mouse driver, interrupt 33h.
//
// Functions (AX in):
//   00h reset: AX = FFFFh and BX = number of buttons when present; position
//       to the centre, cursor hidden, motion counters cleared.  With no
//       driver present AX comes back 0 and nothing else changes.
//   01h show cursor, 02h hide cursor (a level count, as the driver keeps).
//   03h position and buttons: CX = x, DX = y, BX = button bits.
//   0Bh motion counters since the last 0Bh: CX horizontal, DX vertical, in
//       signed mickeys; reading clears them.
//   1Ah sensitivity: BX horizontal, CX vertical, DX double-speed threshold.
// Any other function is left alone.  Without a driver, no function changes
// a register.
//
// Position follows motion at the driver's default ratios: 8 mickeys per 8
// pixels across and 16 per 8 pixels down, in a 640x200 space for mode 13h.
#include "platform/devices.h"

namespace pc {

namespace {

int16_t clampTo(int32_t v, int32_t lo, int32_t hi) {
    return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

void mouseInterrupt(Registers& regs) {
    ++mouse.calls;
    if (!mouse.present) {
        // Nothing answers the interrupt: AX keeps the function number, so
        // the presence test (function 0) reads 0.
        return;
    }
    switch (regs.ax) {
    case 0x00:
        mouse.x = 320;
        mouse.y = 100;
        mouse.mickeyX = 0;
        mouse.mickeyY = 0;
        mouse.subX = 0;
        mouse.subY = 0;
        mouse.cursorLevel = -1;
        regs.ax = 0xFFFF;
        regs.bx = 2;
        break;
    case 0x01:
        if (mouse.cursorLevel < 0) {
            ++mouse.cursorLevel;
        }
        break;
    case 0x02:
        if (mouse.cursorLevel > -32767) {
            --mouse.cursorLevel;
        }
        break;
    case 0x03:
        regs.cx = static_cast<uint16_t>(mouse.x);
        regs.dx = static_cast<uint16_t>(mouse.y);
        regs.bx = mouse.buttons;
        break;
    case 0x0B:
        regs.cx = static_cast<uint16_t>(mouse.mickeyX);
        regs.dx = static_cast<uint16_t>(mouse.mickeyY);
        mouse.mickeyX = 0;
        mouse.mickeyY = 0;
        break;
    case 0x1A:
        mouse.horizontalSpeed = regs.bx;
        mouse.verticalSpeed = regs.cx;
        mouse.doubleSpeedThreshold = regs.dx;
        break;
    default:
        break;
    }
}

void moveMouse(int dx, int dy) {
    if (inputLog.on) {
        inputLog.dx += dx;
        inputLog.dy += dy;
    }
    if (!mouse.present) {
        return;
    }
    // The counters are the driver's 16-bit registers and wrap as they do.
    mouse.mickeyX = static_cast<int16_t>(static_cast<uint16_t>(mouse.mickeyX) + static_cast<uint16_t>(dx));
    mouse.mickeyY = static_cast<int16_t>(static_cast<uint16_t>(mouse.mickeyY) + static_cast<uint16_t>(dy));
    mouse.subX += dx;
    mouse.subY += dy;
    const int32_t px = mouse.subX;        // 8 mickeys per 8 pixels
    const int32_t py = mouse.subY / 2;    // 16 mickeys per 8 pixels
    mouse.subX -= px;
    mouse.subY -= py * 2;
    mouse.x = clampTo(int32_t{mouse.x} + px, 0, 639);
    mouse.y = clampTo(int32_t{mouse.y} + py, 0, 199);
}

void setMouseButtons(uint16_t buttons) {
    if (inputLog.on) {
        inputLog.buttonsSet = true;
        inputLog.buttons = buttons;
    }
    mouse.buttons = buttons & 0x07;
}

}  // namespace pc
