// Time in BIOS timer ticks, about 18.2 a second.
#pragma once

#include <cstdint>

// The whole 32-bit BIOS count.
uint32_t readTicks();

// The low 16 bits, the part the demo's statistics use.
uint16_t readTicksLow();

// Busy-waits until the counter reaches its value at entry plus n; the
// comparisons are signed 32-bit, so n <= 0, or a target past the largest
// signed count, returns at once.  A wait across midnight still ends.
void delayTicks(int32_t n);
