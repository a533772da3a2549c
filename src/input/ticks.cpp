#include "input/ticks.h"

#include <cmath>

#include "platform/pc.h"

namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Signed 32-bit order: high halves as signed 16-bit values, then low halves
// unsigned; that is exactly the order of the two counts as int32_t.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }

}  // namespace

uint32_t readTicks() { return pc::biosTicks(); }

uint16_t readTicksLow() { return static_cast<uint16_t>(pc::biosTicks() & 0xFFFF); }

void delayTicks(int32_t n) {
    volatile double x = 3.0;
    uint32_t last = readTicks();
    const uint32_t target = static_cast<uint32_t>(n) + last;
    // The BIOS count falls back to 0 at midnight; every wrap seen adds a
    // day's ticks to what is compared, so the target is still reached.
    uint32_t dayOffset = 0;
    uint32_t now = readTicks();
    if (now < last) {
        dayOffset += TICKS_PER_DAY;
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
            dayOffset += TICKS_PER_DAY;
        }
        last = now;
    } while (before(now + dayOffset, target));
}
