#include "input/keyboard.h"

#include "platform/pc.h"

volatile uint8_t keyDown[128];
uint8_t scanToAscii[128];

namespace {

pc::InterruptHandler savedKeyboardVector = nullptr;

}  // namespace

pc::InterruptHandler savedKeyboardHandler() { return savedKeyboardVector; }

void setSavedKeyboardHandler(pc::InterruptHandler handler) { savedKeyboardVector = handler; }

namespace {

void fillScanToAscii() {
    for (int i = 0; i < 127; ++i) {
        scanToAscii[i] = ' ';
    }
    for (int i = 0; i < 26; ++i) {
        scanToAscii[LETTER_KEYS[i]] = static_cast<uint8_t>('a' + i);
    }
    scanToAscii[KEY_ENTER] = '\n';
    scanToAscii[KEY_SPACE] = ' ';
}

}  // namespace

void applyScanByte(uint8_t byte) {
    if (byte >= 128) {
        keyDown[byte - 128] = 0;
    } else {
        keyDown[byte] = 1;
    }
}

void keyboardIsr() {
    // On the PC interrupts are enabled again first; here interrupts are
    // delivered one at a time on the program's own flow, so there is
    // nothing to enable.
    const uint8_t byte = pc::inPort(0x60);
    const uint8_t v = pc::inPort(0x61);
    // The mask is 82h: bit 1 (speaker data) is set by the first write and
    // stays set through the second.
    pc::outPort(0x61, static_cast<uint8_t>(v | 0x82));
    pc::outPort(0x61, static_cast<uint8_t>((v | 0x82) & 0x7F));
    pc::outPort(0x20, 0x20);
    applyScanByte(byte);
}

void setKeyboardHandler(int16_t on) {
    fillScanToAscii();
    if (on == 1) {
        savedKeyboardVector = pc::getKeyboardVector();
        pc::setKeyboardVector(keyboardIsr);
        for (int i = 0; i < 127; ++i) {
            keyDown[i] = 0;
        }
    } else if (on == 0) {
        // Removal before any installation leaves the vector as it is.
        if (savedKeyboardVector != nullptr) {
            pc::setKeyboardVector(savedKeyboardVector);
        }
    }
}

void waitForKey(int16_t scan) {
    // The scan code is the index; one outside the table never arrives, so
    // it is not waited for.
    if (scan < 0 || scan > 127) {
        return;
    }
    while (keyDown[scan] == 0) {
        pc::poll();
    }
}
