#include "sim/entity.h"

#include <cmath>
#include <cstring>
#include <new>

#include "util/extended.h"

Entity entityTable[MAX_ENTITIES];

namespace {

// Slot numbers outside the table reach nothing.
Entity* slotEntity(int16_t slot) {
    if (slot < 0 || slot >= MAX_ENTITIES) {
        return nullptr;
    }
    return &entityTable[slot];
}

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
    Entity* e = slotEntity(slot);
    if (e == nullptr || e->points == nullptr) {
        return;
    }
    for (int16_t i = 0; i < e->numPoints; ++i) {
        MassPoint& p = e->points[i];
        p.x = static_cast<float>(static_cast<Extended>(p.x) + dx);
        p.y = static_cast<float>(static_cast<Extended>(p.y) + dy);
        p.z = static_cast<float>(static_cast<Extended>(p.z) + dz);
    }
}

void pushEntity(int16_t slot, float fx, float fy, float fz) {
    Entity* e = slotEntity(slot);
    if (e == nullptr || e->points == nullptr) {
        return;
    }
    for (int16_t i = 0; i < e->numPoints; ++i) {
        MassPoint& p = e->points[i];
        // max(mass, 0.4); written so that a mass that is not a number also
        // becomes 0.4 and nothing ever divides by zero.
        float m = p.mass;
        if (!(m >= MIN_PUSH_MASS)) {
            m = MIN_PUSH_MASS;
        }
        p.vx = static_cast<float>(p.vx + static_cast<Extended>(fx) / m);
        p.vy = static_cast<float>(p.vy + static_cast<Extended>(fy) / m);
        p.vz = static_cast<float>(p.vz + static_cast<Extended>(fz) / m);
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
    Entity* e = slotEntity(slot);
    if (e == nullptr || e->points == nullptr || e->numPoints <= 0) {
        return;
    }
    Extended sx = 0;
    Extended sy = 0;
    Extended sz = 0;
    for (int16_t i = 0; i < e->numPoints; ++i) {
        sx += e->points[i].x;
        sy += e->points[i].y;
        sz += e->points[i].z;
    }
    e->centroidX = static_cast<float>(sx / e->numPoints);
    e->centroidY = static_cast<float>(sy / e->numPoints);
    e->centroidZ = static_cast<float>(sz / e->numPoints);
}

float vectorLength(float x, float y, float z) {
    Extended sum = static_cast<Extended>(z) * z + static_cast<Extended>(y) * y;
    sum += static_cast<Extended>(x) * x;
    return static_cast<float>(std::sqrt(sum));
}
