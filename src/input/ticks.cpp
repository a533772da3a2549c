#include "input/ticks.h"

#include <cmath>

#include "platform/pc.h"

namespace {

// Signed 32-bit order: high halves as signed 16-bit values, then low halves
// unsigned; that is exactly the order of the two counts as int32_t.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }

}  // namespace

uint32_t readTicks() { return pc::biosTicks(); }

uint16_t readTicksLow() { return static_cast<uint16_t>(pc::biosTicks() & 0xFFFF); }

// A busy wait: the loop reads the count until it has gone n ticks past its
// value at entry.
//
// Why it polls.  On a PC the timer interrupt advances the count while the
// loop spins, with no help from the loop.  Here nothing happens between two
// reads unless the program hands control to the platform, so every pass
// calls pc::poll: the headless host moves its virtual clock on by one
// polling quantum (a tick is some 550 of them), the window host sets its
// clock to real time and takes in events, and keyboard bytes that have
// arrived raise interrupt 9, so the key table stays current during the
// wait.  Without the poll the headless count would never change and the
// wait never end.
//
// x = sin(x) on a volatile is work the compiler must keep, so that each pass
// costs some time as a spinning wait does; its value is never read.
//
// How it ends across midnight.  The BIOS sets the count back to 0 when it
// reaches TICKS_PER_DAY, so a target past that value would never be seen.
// now + dayOffset is instead the count as if it had never wrapped: a read
// below the one before means the count went back to 0, and a day's ticks
// are added to dayOffset.  The reads come a poll apart, far less than a day,
// so at most one wrap lies between two of them and the unwrapped count
// rises steadily until it reaches the target.  The target itself is formed
// unwrapped (entry + n), and the first comparison is made before any poll,
// so a wait of 0 or less returns without moving the clock.
void delayTicks(int32_t n) {
    volatile double x = 3.0;
    uint32_t last = readTicks();
    const uint32_t target = static_cast<uint32_t>(n) + last;
    // The BIOS count falls back to 0 at midnight; every wrap seen adds a
    // day's ticks to what is compared, so the target is still reached.
    uint32_t dayOffset = 0;
    uint32_t now = readTicks();
    if (now < last) {
        dayOffset += pc::TICKS_PER_DAY;
    }
    last = now;
    if (!before(now + dayOffset, target)) {
        return;
    }
    do {
        x = std::sin(x);
        pc::poll();
        now = readTicks();
        if (now < last) {
            dayOffset += pc::TICKS_PER_DAY;
        }
        last = now;
    } while (before(now + dayOffset, target));
}
