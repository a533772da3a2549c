/*
 * Passes requests to the mouse driver through a register record, copying values in or out as each
 * function needs; the release wait repeats function 3 the same way.
 */
#include "input/mouse.h"

#include "platform/pc.h"

int16_t mouseCall(int16_t fn, int16_t& first, int16_t& second, int16_t& third) {
    pc::Registers regs;
    regs.ax = static_cast<uint16_t>(fn);
    switch (fn) {
    case 0:
        pc::mouseInterrupt(regs);
        third = static_cast<int16_t>(regs.bx);
        // A present driver answers FFFFh, which the signed cast turns into -1.
        return static_cast<int16_t>(regs.ax);
    case 1:
    case 2:
        pc::mouseInterrupt(regs);
        return 1;
    case 3:
        pc::mouseInterrupt(regs);
        first = static_cast<int16_t>(regs.cx);
        second = static_cast<int16_t>(regs.dx);
        third = static_cast<int16_t>(regs.bx);
        return 1;
    case 11:
        pc::mouseInterrupt(regs);
        first = static_cast<int16_t>(regs.cx);
        second = static_cast<int16_t>(regs.dx);
        return 1;
    case 26:
        regs.bx = static_cast<uint16_t>(first);
        regs.cx = static_cast<uint16_t>(second);
        regs.dx = static_cast<uint16_t>(third);
        pc::mouseInterrupt(regs);
        return 1;
    default:
        return fn;
    }
}

void waitMouseRelease(int16_t& first, int16_t& second, int16_t& third) {
    // The caller's value is tested before any read, so 0 on entry returns at once.
    while (third != 0) {
        // Lets the platform take in events; without it the buttons might never change.
        pc::poll();
        mouseCall(3, first, second, third);
    }
}
