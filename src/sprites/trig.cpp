#include "sprites/trig.h"

#include "util/extended.h"

int32_t sinTable[TRIG_ENTRIES];
int32_t cosTable[TRIG_ENTRIES];

void buildTrigTables() {
    // The loop runs over the doubled index 0, 2, ..., 3840.
    for (int k = 0; k < TRIG_ENTRIES; ++k) {
        // Formed and evaluated at extended precision, as the coprocessor does.
        const Extended a = static_cast<Extended>(2 * k) * TRIG_STEP + TRIG_PHASE;
        cosTable[k] = static_cast<int32_t>(TRIG_SCALE * cos(a));
        sinTable[k] = static_cast<int32_t>(TRIG_SCALE * sin(a));
    }
}
