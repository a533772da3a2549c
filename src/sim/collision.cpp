#include "sim/collision.h"

#include "sim/entity.h"
#include "util/extended.h"

void collideEntities(int16_t i, int16_t j) {
    if (i < 0 || i >= MAX_ENTITIES || j < 0 || j >= MAX_ENTITIES) {
        return;
    }
    const Entity& a = entityTable[i];
    const Entity& b = entityTable[j];
    if (a.numPoints <= 0 || b.numPoints <= 0) {
        return;
    }
    const float dx = static_cast<float>(static_cast<Extended>(b.centroidX) - a.centroidX);
    const float dy = static_cast<float>(static_cast<Extended>(b.centroidY) - a.centroidY);
    const float dz = static_cast<float>(static_cast<Extended>(b.centroidZ) - a.centroidZ);
    const float dist = vectorLength(dx, dy, dz);
    const float R = static_cast<float>(static_cast<Extended>(a.radius) + b.radius);
    if (R <= dist) {
        return;
    }
    const float D = dist > COLLISION_MIN_DISTANCE ? dist : COLLISION_MIN_DISTANCE;
    const float nx = static_cast<float>(dx / static_cast<Extended>(D));
    const float ny = static_cast<float>(dy / static_cast<Extended>(D));
    const float nz = static_cast<float>(dz / static_cast<Extended>(D));

    // q < 0 for overlapping spheres: minus half the overlap over the total
    // mass.  The loader admits only bodies with a positive total mass; a
    // pair without one is left alone rather than shifted by infinity.
    const Extended massSum = static_cast<Extended>(a.totalMass) + b.totalMass;
    if (!(massSum > 0)) {
        return;
    }
    const float q = static_cast<float>(COLLISION_GAIN * (static_cast<Extended>(D) - R) / massSum);
    const float shareI = static_cast<float>(static_cast<Extended>(q) * b.totalMass);
    const float shareJ = static_cast<float>(static_cast<Extended>(q) * a.totalMass);

    // Si points away from j, Sj away from i.
    const float six = static_cast<float>(static_cast<Extended>(shareI) * nx);
    const float siy = static_cast<float>(static_cast<Extended>(shareI) * ny);
    const float siz = static_cast<float>(static_cast<Extended>(shareI) * nz);
    const float sjx = static_cast<float>(-(static_cast<Extended>(shareJ) * nx));
    const float sjy = static_cast<float>(-(static_cast<Extended>(shareJ) * ny));
    const float sjz = static_cast<float>(-(static_cast<Extended>(shareJ) * nz));

    const float kix = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_XY) * six);
    const float kiy = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_XY) * siy);
    const float kiz = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_Z) * siz);
    const float kjx = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_XY) * sjx);
    const float kjy = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_XY) * sjy);
    const float kjz = static_cast<float>(static_cast<Extended>(COLLISION_PUSH_Z) * sjz);

    pushEntity(i, kix, kiy, kiz);
    pushEntity(j, kjx, kjy, kjz);
    translateEntity(i, six, siy, siz);
    translateEntity(j, sjx, sjy, sjz);
}
