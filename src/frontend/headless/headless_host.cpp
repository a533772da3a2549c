/*
 * Feeds keys, mouse and time to the emulated PC and ends a run that does nothing but poll. Input
 * and clock steps made here mark the present time as the last activity. hostPoll moves the clock
 * without marking it, so the gap grows until the idle limit ends the run.
 */
#include "frontend/headless/headless_host.h"

#include <cstdio>

#include "frontend/common/finish.h"
#include "platform/devices.h"

namespace headless {

namespace {

uint64_t lastActivity = 0;

void noteActivity() { lastActivity = pc::clock.nanos; }

}  // namespace

void start(uint32_t startTicks) {
    pc::resetMachine();
    pc::clock.startTicks = startTicks;
    lastActivity = 0;
}

void sendByte(uint8_t byte) {
    pc::raiseKeyboardByte(byte);
    noteActivity();
}

void pressKey(uint8_t scan, bool grey) {
    if (grey) {
        sendByte(0xE0);
    }
    sendByte(static_cast<uint8_t>(scan & 0x7F));
}

void releaseKey(uint8_t scan, bool grey) {
    if (grey) {
        sendByte(0xE0);
    }
    // Scan 0x1E goes down as 0x1E and comes up as 0x9E.
    sendByte(static_cast<uint8_t>(scan | 0x80));
}

void moveMouse(int dx, int dy) {
    pc::moveMouse(dx, dy);
    noteActivity();
}

void setButtons(uint16_t mask) {
    pc::setMouseButtons(mask);
    noteActivity();
}

void advance(uint64_t nanos) {
    pc::advanceTime(nanos);
    noteActivity();
    pc::serviceInterrupts();
}

void advanceTo(uint64_t nanos) {
    if (pc::clock.nanos < nanos) {
        pc::setTime(nanos);
    }
    noteActivity();
    pc::serviceInterrupts();
}

uint64_t lastActivityNanos() { return lastActivity; }

void setLastActivityNanos(uint64_t nanos) { lastActivity = nanos; }

void hostPoll() {
    pc::advanceTime(POLL_NANOS);
    // With polls alone moving the clock, 36,000,000 of them reach the limit exactly and the next
    // one ends the run.
    if (pc::clock.nanos - lastActivity > IDLE_LIMIT_NANOS) {
        std::printf("\nheadless: the program is waiting for input that will never come; ending the run\n");
        hostExit(2);
    }
}

void hostExit(int status) { common::finishAndExit(status); }

}  // namespace headless
