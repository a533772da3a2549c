// The keyboard controller and the master interrupt controller, as far as
// interrupt 9 needs them.
//
// Register map:
//   60h  read: the byte the controller is delivering (set-1 scan code).
//   61h  system control port B.  Pulsing bit 7 high then low acknowledges
//        the byte; the program writes v|82h then (v|82h)&7Fh, and both
//        writes are kept in port61Log so the sequence can be checked.
//   20h  write 20h: non-specific end of interrupt.
// A front end queues bytes with raiseKeyboardByte; each one raises
// interrupt 9 when the program next touches the platform (pc::poll), which
// latches it at 60h and runs whatever handler vector 9 holds.  The queue
// holds 256 bytes; more raised before a poll (a script's busy frame) wait
// behind it in a pending store and are delivered by the same poll, in
// order, so no byte is lost.
#include "platform/devices.h"

namespace pc {

namespace {

bool queueFull() { return kbc.tail - kbc.head >= static_cast<uint32_t>(KbcDevice::QUEUE); }

// Moves waiting bytes from the pending store into the queue's free room.
void refillQueue() {
    while (!kbc.pending.empty() && !queueFull()) {
        kbc.queue[kbc.tail % KbcDevice::QUEUE] = kbc.pending.front();
        kbc.pending.pop_front();
        ++kbc.tail;
    }
}

}  // namespace

bool raiseKeyboardByte(uint8_t byte) {
    if (inputLog.on) {
        inputLog.keyBytes.push_back(byte);
    }
    // Once bytes wait in the pending store, every later one queues behind
    // them, even if the queue has room again.
    if (kbc.pending.empty() && !queueFull()) {
        kbc.queue[kbc.tail % KbcDevice::QUEUE] = byte;
        ++kbc.tail;
        return true;
    }
    if (kbc.pending.size() >= KbcDevice::PENDING_LIMIT) {
        ++kbc.dropped;
        return false;
    }
    kbc.pending.push_back(byte);
    return true;
}

void serviceInterrupts() {
    for (;;) {
        refillQueue();
        if (kbc.head == kbc.tail) {
            break;
        }
        kbc.latch = kbc.queue[kbc.head % KbcDevice::QUEUE];
        ++kbc.head;
        ivt.vector9();
    }
}

std::size_t keyboardBytesWaiting() { return (kbc.tail - kbc.head) + kbc.pending.size(); }

// The machine's own interrupt 9 handler: takes the byte, acknowledges it and
// ends the interrupt, and counts it as a keystroke the BIOS received.
void defaultKeyboardHandler() {
    const uint8_t byte = inPort(0x60);
    const uint8_t v = inPort(0x61);
    outPort(0x61, v | 0x80);
    outPort(0x61, v & 0x7F);
    outPort(0x20, 0x20);
    kbc.lastBiosByte = byte;
    ++kbc.biosBytes;
}

uint8_t kbcRead(uint16_t port) {
    switch (port) {
    case 0x60:
        return kbc.latch;
    case 0x61:
        return kbc.port61;
    default:
        return 0xFF;
    }
}

void kbcWrite(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x61:
        kbc.port61 = value;
        kbc.port61Log[0] = kbc.port61Log[1];
        kbc.port61Log[1] = value;
        ++kbc.port61Writes;
        break;
    case 0x20:
        if (value == 0x20) {
            ++kbc.endOfInterrupts;
        }
        break;
    default:
        break;
    }
}

InterruptHandler getKeyboardVector() { return ivt.vector9; }

void setKeyboardVector(InterruptHandler handler) { ivt.vector9 = handler; }

}  // namespace pc
