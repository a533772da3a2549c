// The keyboard: one byte of state per set-1 scan code, kept by our own
// interrupt 9 handler, and a scan-code-to-character table.
#pragma once

#include <cstdint>

#include "input/scan_codes.h"
#include "platform/pc.h"

// 1 while a key's last byte was its make code, 0 after its release code.
// Written by the interrupt handler at any moment; readers re-read it on
// every poll, hence volatile.
extern volatile uint8_t keyDown[128];

// Lower-case letters, line feed for Enter, space for everything else;
// entry 127 is never written.
extern uint8_t scanToAscii[128];

// Always refills scanToAscii.  1: save vector 9, install keyboardIsr, clear
// keyDown entries 0-126.  0: put the saved vector back (nothing when none
// was saved).  Any other value: nothing more.
void setKeyboardHandler(int16_t on);

// The handler setKeyboardHandler(1) saved, for a snapshot of the program
// (null while none is saved).
pc::InterruptHandler savedKeyboardHandler();
void setSavedKeyboardHandler(pc::InterruptHandler handler);

// The interrupt 9 handler: takes the byte from port 60h, acknowledges it,
// ends the interrupt and applies it to keyDown.
void keyboardIsr();

// The byte rule: 128 and above clears entry byte-128 (so E0h and E1h clear
// entries 96 and 97), below 128 sets entry byte.
void applyScanByte(uint8_t byte);

// Polls keyDown[scan] until it is non-zero.  Neither clears it nor waits
// for the release.
void waitForKey(int16_t scan);
