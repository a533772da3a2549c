// The BIOS tick counter at 0000:046Ch.
//
// The timer runs at 1193182 Hz and interrupts every 65536 clocks, so the
// counter advances about 18.2 times a second; the BIOS sets it back to 0
// when it reaches 1800B0h ticks, at midnight.  Here the count is derived
// from the machine's clock on each read, so every read is one value the
// counter held, with both halves from the same moment.
#include "platform/devices.h"

namespace pc {

uint64_t ticksIn(uint64_t nanos) {
    const unsigned __int128 clocks = static_cast<unsigned __int128>(nanos) * PIT_HZ;
    return static_cast<uint64_t>(clocks / (static_cast<unsigned __int128>(NANOS_PER_SECOND) * 65536));
}

uint64_t ticksAt(uint64_t nanos) { return uint64_t{clock.startTicks} + ticksIn(nanos); }

uint32_t biosTicks() {
    const uint64_t count = ticksAt(clock.nanos);
    if (clock.startTicks < TICKS_PER_DAY) {
        return static_cast<uint32_t>(count % TICKS_PER_DAY);
    }
    // A start count past a whole day is no BIOS value; it simply counts on.
    return static_cast<uint32_t>(count);
}

void advanceTime(uint64_t nanos) { clock.nanos += nanos; }

void setTime(uint64_t nanos) { clock.nanos = nanos; }

}  // namespace pc
