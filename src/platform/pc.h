// The PC as far as the program uses it.
//
// Everything the program needs from the machine goes through these
// operations: the BIOS video-mode service, the VGA frame memory and its
// ports, the keyboard controller and interrupt vector 9, the mouse driver's
// interrupt 33h, and the BIOS tick counter.  The program's own folders never
// reach past this header; the devices behind it live in platform/ and are
// driven by a front end (headless or a window).
#pragma once

#include <cstdint>

namespace pc {

// --- video -------------------------------------------------------------
// BIOS video-mode service (INT 10h, AH=00h).  13h is 320x200x256 graphics
// with linear frame memory, 3 is 80x25 colour text.  Setting a mode clears
// the frame memory, as the BIOS does.
void setVideoMode(int16_t mode);

// Mode 13h frame memory: 320 x 200 pixels, one byte each, rows one after
// another.
constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 200;
constexpr int FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT;

// The 64000 bytes of frame memory at A000:0000.
uint8_t* videoMemory();

// One read of VGA input status register 1 (3DAh); bit 3 is vertical retrace.
uint8_t readInputStatus();

// --- I/O ports ---------------------------------------------------------
uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);

// --- interrupt vector 9 (DOS INT 21h functions 35h and 25h) ---------------
using InterruptHandler = void (*)();
InterruptHandler getKeyboardVector();
void setKeyboardVector(InterruptHandler handler);

// --- mouse driver, INT 33h ------------------------------------------------
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};
void mouseInterrupt(Registers& regs);

// --- BIOS tick counter at 0000:046Ch --------------------------------------
// The BIOS sets the count back to 0 when it reaches this many ticks, at
// midnight.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Each read gives a value the counter actually held (both halves from the
// same moment).
uint32_t biosTicks();

// --- the flow of control --------------------------------------------------
// Called on every pass of a polling loop.  On a real PC it would do nothing;
// here it lets the front end deliver pending input and move time on, and
// raises interrupt 9 for every keyboard byte waiting in the controller.
void poll();

// Ends the program with the given exit status, after the front end has
// finished its files and released the screen and the mouse.
[[noreturn]] void exitProgram(int status);

}  // namespace pc
