#include "sim/solver.h"

#include "sim/entity.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/extended.h"

namespace {

Entity* activeBody(int16_t slot) {
    if (slot < 0 || slot >= MAX_ENTITIES) {
        return nullptr;
    }
    Entity& e = entityTable[slot];
    if (e.numPoints <= 0 || e.points == nullptr) {
        return nullptr;
    }
    return &e;
}

void relaxSpring(MassPoint& a, MassPoint& b, float r, float k) {
    // d from A to B and its length, each stored.
    const float dx = static_cast<float>(static_cast<Extended>(b.x) - a.x);
    const float dy = static_cast<float>(static_cast<Extended>(b.y) - a.y);
    const float dz = static_cast<float>(static_cast<Extended>(b.z) - a.z);
    const float len = vectorLength(dx, dy, dz);
    const float L = len > 0 ? len : MIN_SPRING_LENGTH;
    if (r == L) {
        return;
    }
    const float nx = static_cast<float>(dx / static_cast<Extended>(L));
    const float ny = static_cast<float>(dy / static_cast<Extended>(L));
    const float nz = static_cast<float>(dz / static_cast<Extended>(L));

    // Stretch s, positive when long.  F = s k / 2, but never more than half
    // of s: a spring closes at most half its own error in one pass.
    const float s = static_cast<float>(static_cast<Extended>(L) - r);
    Extended F = static_cast<Extended>(s) * k * SPRING_GAIN;
    const Extended c = static_cast<Extended>(SPRING_GAIN) * s;
    if (r < L) {
        if (c < F) {
            F = c;
        }
    } else if (r > L) {
        if (c > F) {
            F = c;
        }
    }

    // The lighter point takes the larger share; fa + fb = F.
    const Extended massSum = static_cast<Extended>(a.mass) + b.mass;
    const float fa = static_cast<float>(F * b.mass / massSum);
    const float fb = static_cast<float>(F * a.mass / massSum);

    const float iax = static_cast<float>(static_cast<Extended>(fa) * nx);
    const float iay = static_cast<float>(static_cast<Extended>(fa) * ny);
    const float iaz = static_cast<float>(static_cast<Extended>(fa) * nz);
    const float ibx = static_cast<float>(static_cast<Extended>(fb) * nx);
    const float iby = static_cast<float>(static_cast<Extended>(fb) * ny);
    const float ibz = static_cast<float>(static_cast<Extended>(fb) * nz);

    // The same increments into velocity and position: A toward B and B
    // toward A when stretched.
    a.vx = static_cast<float>(static_cast<Extended>(a.vx) + iax);
    a.vy = static_cast<float>(static_cast<Extended>(a.vy) + iay);
    a.vz = static_cast<float>(static_cast<Extended>(a.vz) + iaz);
    b.vx = static_cast<float>(static_cast<Extended>(b.vx) - ibx);
    b.vy = static_cast<float>(static_cast<Extended>(b.vy) - iby);
    b.vz = static_cast<float>(static_cast<Extended>(b.vz) - ibz);
    a.x = static_cast<float>(static_cast<Extended>(a.x) + iax);
    a.y = static_cast<float>(static_cast<Extended>(a.y) + iay);
    a.z = static_cast<float>(static_cast<Extended>(a.z) + iaz);
    b.x = static_cast<float>(static_cast<Extended>(b.x) - ibx);
    b.y = static_cast<float>(static_cast<Extended>(b.y) - iby);
    b.z = static_cast<float>(static_cast<Extended>(b.z) - ibz);
}

void integratePoint(MassPoint& p, int pass) {
    const World& w = WorldParams;
    p.x = static_cast<float>(static_cast<Extended>(p.x) + p.vx);
    p.y = static_cast<float>(static_cast<Extended>(p.y) + p.vy);
    p.z = static_cast<float>(static_cast<Extended>(p.z) + p.vz);

    p.vx = static_cast<float>(static_cast<Extended>(p.vx) * VELOCITY_DAMPING);
    p.vy = static_cast<float>(static_cast<Extended>(p.vy) * VELOCITY_DAMPING);
    p.vz = static_cast<float>(static_cast<Extended>(p.vz) * VELOCITY_DAMPING);

    const float speed = vectorLength(p.vx, p.vy, p.vz);
    if (speed > MAX_POINT_SPEED) {
        p.vx = static_cast<float>(p.vx / static_cast<Extended>(speed) * MAX_POINT_SPEED);
        p.vy = static_cast<float>(p.vy / static_cast<Extended>(speed) * MAX_POINT_SPEED);
        p.vz = static_cast<float>(p.vz / static_cast<Extended>(speed) * MAX_POINT_SPEED);
    }
    // The speed measured before the cap decides.
    if (speed < REST_SPEED) {
        p.vx = 0.0f;
        p.vy = 0.0f;
        p.vz = 0.0f;
    }

    if (p.z > w.ceilingZ) {
        p.z = w.ceilingZ;
        p.vz = static_cast<float>(-(static_cast<Extended>(p.vz) * w.restitution));
    }
    if (p.z < w.floorZ) {
        p.z = w.floorZ;
        p.vx = static_cast<float>(static_cast<Extended>(p.vx) * w.floorFriction);
        p.vy = static_cast<float>(static_cast<Extended>(p.vy) * w.floorFriction);
        p.vz = static_cast<float>(-(static_cast<Extended>(p.vz) * w.restitution));
    } else if (pass == 0) {
        p.vz = static_cast<float>(static_cast<Extended>(p.vz) + w.gravity);
    }
}

}  // namespace

void relaxSprings(int16_t slot) {
    Entity* e = activeBody(slot);
    if (e == nullptr || e->springs == nullptr) {
        return;
    }
    for (int16_t i = 0; i < e->numSprings; ++i) {
        const Spring& s = e->springs[i];
        if (s.p0 < 0 || s.p0 >= e->numPoints || s.p1 < 0 || s.p1 >= e->numPoints) {
            continue;
        }
        relaxSpring(e->points[s.p0], e->points[s.p1], s.restLength, s.stiffness);
    }
}

void integratePoints(int16_t slot, int pass) {
    Entity* e = activeBody(slot);
    if (e == nullptr) {
        return;
    }
    for (int16_t i = 0; i < e->numPoints; ++i) {
        integratePoint(e->points[i], pass);
    }
}

void stepEntity(int16_t slot) {
    Entity* e = activeBody(slot);
    if (e == nullptr) {
        return;
    }
    computeCentroid(slot);
    for (int pass = 0; pass < SOLVER_PASSES; ++pass) {
        if (pass == 0 && (e->flags & 1) != 0) {
            applyWind(slot);
        }
        relaxSprings(slot);
        integratePoints(slot, pass);
    }
}
