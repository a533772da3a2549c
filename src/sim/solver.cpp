#include "sim/solver.h"

#include "sim/entity.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/extended.h"

namespace {

// One spring, solved as a position correction rather than as a force.
// With d = B - A, L = |d|, n = d / L and the stretch s = L - r, the ends are
// moved together by F along n (apart when F < 0), A by +fa n and B by
// -fb n, where
//   fa = F mB / (mA + mB),   fb = F mA / (mA + mB),   fa + fb = F.
// Then B - A becomes (L - F) n: the spring's new length is L - F.  And
// mA fa = mB fb, so mA (fa n) + mB (-fb n) = 0: the pair's momentum and
// centre of mass are what they were.  (In exact arithmetic; every stored
// value below is rounded.)
void relaxSpring(MassPoint& a, MassPoint& b, float r, float k) {
    // d from A to B, its length L and direction n, each stored.
    const Float3 d = rounded(position(b) - position(a));
    const float len = vectorLength(d);
    const float L = len > 0 ? len : MIN_SPRING_LENGTH;
    if (r == L) {
        return;
    }
    const Float3 n = rounded(d / L);

    // Stretch s, positive when long.  F = s k / 2, but never more than half
    // of s: a spring closes at most half its own error in one pass.  For
    // any stiffness of 0 or more the new length L - F stays between L and
    // (L + r) / 2, on the same side of r as L.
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

    const Float3 ia = rounded(fa * n);
    const Float3 ib = rounded(fb * n);

    // The same increments into velocity and position: A toward B and B
    // toward A when stretched.
    //
    // Why both: v is the displacement a pass adds to x (x += v in
    // integratePoint, one pass being the time step h), the explicit form
    // of x - x_prev in Verlet integration.  There, moving x by D would
    // change the implied velocity by D as well, as position-based dynamics
    // does with v = (x' - x) / h; here v is kept apart from x, so the
    // spring adds D to both.  The position change lets the springs after
    // this one see the corrected shape in the same pass; the velocity
    // change carries the correction into later passes, so that a body
    // gains momentum from its springs (it overshoots its rest shape and
    // swings back) instead of only being pulled into shape.
    setVelocity(a, velocity(a) + ia);
    setVelocity(b, velocity(b) - ib);
    setPosition(a, position(a) + ia);
    setPosition(b, position(b) - ib);
}

void integratePoint(MassPoint& p, int pass) {
    const World& w = WorldParams;
    // x += v, then v *= damping: explicit steps of one pass each.
    setPosition(p, position(p) + velocity(p));
    setVelocity(p, velocity(p) * VELOCITY_DAMPING);

    const float speed = vectorLength(velocity(p));
    if (speed > MAX_POINT_SPEED) {
        // v / |v| * vmax: the direction kept, the length cut to vmax.
        setVelocity(p, velocity(p) / speed * MAX_POINT_SPEED);
    }
    // The speed measured before the cap decides.
    if (speed < REST_SPEED) {
        setVelocity(p, Float3{0.0f, 0.0f, 0.0f});
    }

    // A point that left the space between floor and ceiling is put back on
    // the plane it crossed and its vz reflected and scaled, vz' = -e vz with
    // e the restitution; on the floor vx and vy are also multiplied by the
    // floor friction.  Gravity is added in pass 0 unless the point was below
    // the floor.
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
    Entity* e = activeEntity(slot);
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
    for (MassPoint& p : activePoints(slot)) {
        integratePoint(p, pass);
    }
}

void stepEntity(int16_t slot) {
    Entity* e = activeEntity(slot);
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
