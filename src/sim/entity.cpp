#include "sim/entity.h"

#include <cmath>
#include <cstring>
#include <new>

#include "util/extended.h"

Entity entityTable[MAX_ENTITIES];

Entity* slotEntity(int16_t slot) {
    if (slot < 0 || slot >= MAX_ENTITIES) {
        return nullptr;
    }
    return &entityTable[slot];
}

Entity* activeEntity(int16_t slot) {
    Entity* e = slotEntity(slot);
    if (e == nullptr || e->numPoints <= 0 || e->points == nullptr) {
        return nullptr;
    }
    return e;
}

std::span<MassPoint> activePoints(int16_t slot) {
    Entity* e = activeEntity(slot);
    if (e == nullptr) {
        return {};
    }
    return {e->points, static_cast<size_t>(e->numPoints)};
}

namespace {

// A block of count records, or null for a count of 0 or less.  A failed
// allocation leaves the slot empty of that array; the loader then turns the
// body away rather than read into nothing.
template <typename Record>
Record* allocRecords(int16_t count) {
    if (count <= 0) {
        return nullptr;
    }
    Record* block = new (std::nothrow) Record[count];
    if (block != nullptr) {
        std::memset(static_cast<void*>(block), 0, sizeof(Record) * static_cast<size_t>(count));
    }
    return block;
}

}  // namespace

void clearEntityTable() {
    for (Entity& e : entityTable) {
        e.numPoints = 0;
        e.numSprings = 0;
        e.points = nullptr;
        e.springs = nullptr;
    }
}

void allocEntityArrays(int16_t slot) {
    Entity* e = slotEntity(slot);
    if (e == nullptr) {
        return;
    }
    e->points = allocRecords<MassPoint>(e->numPoints);
    e->springs = allocRecords<Spring>(e->numSprings);
    // Zeroed as well, so that a face whose record is never read holds
    // indices rather than whatever the heap held.
    e->faces = allocRecords<Face>(e->numFaces);
}

void translateEntity(int16_t slot, float dx, float dy, float dz) {
    const Float3 d{dx, dy, dz};
    for (MassPoint& p : activePoints(slot)) {
        setPosition(p, position(p) + d);
    }
}

void pushEntity(int16_t slot, float fx, float fy, float fz) {
    const Float3 f{fx, fy, fz};
    for (MassPoint& p : activePoints(slot)) {
        // max(mass, 0.4); written so that a mass that is not a number also
        // becomes 0.4 and nothing ever divides by zero.
        float m = p.mass;
        if (!(m >= MIN_PUSH_MASS)) {
            m = MIN_PUSH_MASS;
        }
        setVelocity(p, velocity(p) + f / m);
    }
}

void computeTotalMass(int16_t slot) {
    Entity* e = slotEntity(slot);
    if (e == nullptr) {
        return;
    }
    Extended total = 0;
    if (e->points != nullptr) {
        for (int16_t i = 0; i < e->numPoints; ++i) {
            total += e->points[i].mass;
        }
    }
    e->totalMass = static_cast<float>(total);
}

void computeCentroid(int16_t slot) {
    Entity* e = activeEntity(slot);
    if (e == nullptr) {
        return;
    }
    Vec3 sum(0, 0, 0);
    for (int16_t i = 0; i < e->numPoints; ++i) {
        sum += position(e->points[i]);
    }
    store(sum / e->numPoints, e->centroidX, e->centroidY, e->centroidZ);
}
