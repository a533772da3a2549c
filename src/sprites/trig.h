// 8.8 fixed-point sine and cosine, 1920 steps a turn.
#pragma once

#include <cstdint>

constexpr int TRIG_ENTRIES = 1921;
constexpr double TRIG_STEP = 0.0016362461739583335;
constexpr double TRIG_PHASE = 0.0003272;
constexpr double TRIG_SCALE = 256.0;

// Entry k holds trunc(256 * f(2k * TRIG_STEP + TRIG_PHASE)); entry 1920
// repeats entry 0.  Zero until buildTrigTables has run.
extern int32_t sinTable[TRIG_ENTRIES];
extern int32_t cosTable[TRIG_ENTRIES];

void buildTrigTables();
