/*
 * Walks the entity table in a double loop, so a pair of slots with points is tested twice a frame,
 * once from either side.
 */
#include "sim/step_bodies.h"

#include "sim/collision.h"
#include "sim/entity.h"
#include "sim/solver.h"

void stepBodies() {
    for (int16_t i = 0; i < MAX_ENTITIES; ++i) {
        if (entityTable[i].numPoints <= 0) {
            continue;
        }
        stepEntity(i);
        for (int16_t j = 0; j < MAX_ENTITIES; ++j) {
            if (j != i && entityTable[j].numPoints > 0) {
                collideEntities(i, j);
            }
        }
    }
}
