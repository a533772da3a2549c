// The emulated devices behind pc.h, one record each, one static instance each.
//
// Front ends and tests reach the machine through this header: they latch
// keyboard bytes, move the mouse, move the clock and read back the frame
// memory, the DAC and the mode record.  The program's own folders include
// only pc.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <deque>

#include "platform/pc.h"

namespace pc {


// --- VGA ---------------------------------------------------------------------
struct VgaDevice {
    int16_t mode = 3;                 // current BIOS video mode
    static constexpr int MODE_LOG = 64;
    int16_t modeLog[MODE_LOG] = {};   // the first MODE_LOG mode requests, in order
    uint32_t modeRequests = 0;        // every request counts, logged or not

    uint8_t frame[FRAME_BYTES] = {};  // A000:0000

    uint8_t dac[256][3] = {};         // 6-bit red, green, blue per entry
    uint8_t pixelMask = 0xFF;         // 3C6h
    uint8_t writeIndex = 0;           // 3C8h
    uint8_t writeSub = 0;             // 0 red, 1 green, 2 blue
    uint8_t readIndex = 0;            // 3C7h
    uint8_t readSub = 0;
    uint8_t dacState = 0;             // what a read of 3C7h reports: 0 after 3C8h, 3 after 3C7h

    uint32_t statusReads = 0;         // reads of 3DAh
    uint32_t forcedRetraceReads = 0;  // the next this many reads of 3DAh report retrace
};

// --- keyboard controller, interrupt controller --------------------------------
struct KbcDevice {
    uint8_t latch = 0;                // port 60h: the byte being delivered
    uint8_t port61 = 0x30;            // system control port B
    uint8_t port61Log[2] = {};        // the last two writes to 61h, oldest first
    uint32_t port61Writes = 0;
    uint32_t endOfInterrupts = 0;     // 20h written to port 20h
    static constexpr int QUEUE = 256;
    uint8_t queue[QUEUE] = {};        // the first bytes waiting to raise interrupt 9
    uint32_t head = 0;
    uint32_t tail = 0;
    // Bytes raised while the queue is full wait here, in order, behind it.
    // The limit is far past anything a front end sends between two polls
    // (a script of SCRIPT_MAX_BYTES gives fewer bytes than that).
    static constexpr std::size_t PENDING_LIMIT = std::size_t{1} << 24;
    std::deque<uint8_t> pending;
    uint32_t dropped = 0;             // bytes refused with the queue and pending store full
    uint32_t biosBytes = 0;           // bytes the emulator's own handler took
    uint8_t lastBiosByte = 0;
};

// --- interrupt vector table -----------------------------------------------------
void defaultKeyboardHandler();        // the machine's own interrupt 9 handler

struct IvtDevice {
    InterruptHandler vector9 = defaultKeyboardHandler;
};

// --- mouse driver ------------------------------------------------------------------
struct MouseDevice {
    bool present = true;
    int16_t x = 320;                  // position in the driver's 640x200 space
    int16_t y = 100;
    uint16_t buttons = 0;             // bit 0 left, bit 1 right, bit 2 middle
    int16_t mickeyX = 0;              // read-and-clear motion counters (function 0Bh)
    int16_t mickeyY = 0;
    int16_t cursorLevel = -1;         // 0 shown, below 0 hidden
    uint16_t horizontalSpeed = 50;    // function 1Ah
    uint16_t verticalSpeed = 50;
    uint16_t doubleSpeedThreshold = 50;
    int32_t subX = 0;                 // mickeys not yet turned into pixels
    int32_t subY = 0;
    uint32_t calls = 0;               // every INT 33h issued
};

// --- BIOS tick counter ---------------------------------------------------------------
constexpr uint64_t PIT_HZ = 1193182;           // timer input clock; 65536 clocks a tick
constexpr uint64_t NANOS_PER_SECOND = 1000000000ull;
constexpr uint32_t REFRESH_HZ = 70;                    // mode 13h's vertical refresh
constexpr uint64_t REFRESH_NANOS = NANOS_PER_SECOND / REFRESH_HZ;   // one refresh

struct ClockDevice {
    uint64_t nanos = 0;               // time since the machine was switched on
    uint32_t startTicks = 0;          // BIOS count at nanos 0
};

// --- what front ends feed the machine, for recording a session -----------------
// While `on`, every keyboard byte raised, the mouse motion and the button
// changes are noted here as well; the recorder takes them frame by frame.
struct InputLog {
    bool on = false;
    std::vector<uint8_t> keyBytes;
    int64_t dx = 0;
    int64_t dy = 0;
    bool buttonsSet = false;
    uint16_t buttons = 0;
};

extern InputLog inputLog;

extern VgaDevice vga;
extern KbcDevice kbc;
extern IvtDevice ivt;
extern MouseDevice mouse;
extern ClockDevice clock;

// Power-on state of every device.
void resetMachine();

// Keyboard: queue a byte; it raises interrupt 9 at the next pc::poll or
// serviceInterrupts.  Past the queue's 256 bytes it waits in the pending
// store and keeps its place in line.  Returns false (and counts it in
// dropped) only when that too holds PENDING_LIMIT bytes.
bool raiseKeyboardByte(uint8_t byte);
// Deliver every waiting byte, the queue's and then the pending store's, in
// the order raised: latch it at port 60h and invoke the current interrupt 9
// vector.
void serviceInterrupts();
// Bytes waiting to be delivered, the queue's and the pending store's.
std::size_t keyboardBytesWaiting();

// Mouse: motion in mickeys (dy grows downward) and the button bits.
void moveMouse(int dx, int dy);
void setMouseButtons(uint16_t buttons);

// Time.
void advanceTime(uint64_t nanos);
void setTime(uint64_t nanos);
// Whole timer ticks in a span of time: 1193182 clocks a second, 65536
// clocks a tick.
uint64_t ticksIn(uint64_t nanos);
uint64_t ticksAt(uint64_t nanos);          // counter value (before the midnight wrap) at a time
bool inRetrace(uint64_t nanos);

// The DAC entry as an 8-bit colour, for screenshots: 6-bit components
// widened as (v << 2) | (v >> 4).
void dacRgb8(int index, uint8_t rgb[3]);

}  // namespace pc
