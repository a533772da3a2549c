#include "sim/collision.h"

#include "sim/entity.h"
#include "util/extended.h"

// Bodies i and j as spheres: centres ci and cj (the stored centroids),
// radii ri and rj, masses Mi and Mj.  With d = cj - ci, R = ri + rj,
// D = max(|d|, 1) and n = d / D, the spheres overlap while |d| < R, and the
// shifts below remove half of the overlap, split like a spring's
// correction (lighter body further):
//   q  = (1/2) (D - R) / (Mi + Mj)        (negative while D < R)
//   Si = q Mj n,   Sj = -q Mi n
// |Si| + |Sj| = (R - D) |n| / 2, which is half the overlap R - |d| once the
// centres are 1 or more apart (n a unit vector); closer than that, |n| =
// |d| < 1 and the shift is smaller (and with R <= 1, q is not negative:
// such a pair is drawn together, or left where it is).  Mi Si + Mj Sj = 0,
// so the pair's centre of mass stays where it was.
//
// The shift moves positions only; translateEntity leaves the velocities
// alone.  What sends the bodies apart is a velocity kick along each one's
// own shift,
//   K = (0.65 S.x, 0.65 S.y, 0.25 S.z),
// and pushEntity adds K / max(m, 0.4) to every point's velocity, m that
// point's own mass: each point gets the whole K over its mass, not a share
// of K.  A body of N points none lighter than 0.4 so gains N K of
// momentum, whatever its mass.
void collideEntities(int16_t i, int16_t j) {
    // Only the header of each body is read here (the points are reached
    // through pushEntity and translateEntity), so a counted body is enough.
    const Entity* ea = slotEntity(i);
    const Entity* eb = slotEntity(j);
    if (ea == nullptr || eb == nullptr || ea->numPoints <= 0 || eb->numPoints <= 0) {
        return;
    }
    const Entity& a = *ea;
    const Entity& b = *eb;
    const Float3 d = rounded(centroid(b) - centroid(a));
    const float dist = vectorLength(d);
    const float R = static_cast<float>(static_cast<Extended>(a.radius) + b.radius);
    if (R <= dist) {
        return;
    }
    const float D = dist > COLLISION_MIN_DISTANCE ? dist : COLLISION_MIN_DISTANCE;
    const Float3 n = rounded(d / D);

    // q < 0 for overlapping spheres: minus half the overlap over the total
    // mass.  The loader admits only bodies with a positive total mass; a
    // pair without one is left alone rather than shifted by infinity.
    // shareI = q Mj and shareJ = q Mi, the lengths of Si and -Sj along n.
    const Extended massSum = static_cast<Extended>(a.totalMass) + b.totalMass;
    if (!(massSum > 0)) {
        return;
    }
    const float q = static_cast<float>(COLLISION_GAIN * (static_cast<Extended>(D) - R) / massSum);
    const float shareI = static_cast<float>(static_cast<Extended>(q) * b.totalMass);
    const float shareJ = static_cast<float>(static_cast<Extended>(q) * a.totalMass);

    // Si points away from j, Sj away from i.
    const Float3 Si = rounded(shareI * n);
    const Float3 Sj = rounded(-(shareJ * n));

    // K = gain * S, axis by axis.
    const Vec3 gain = widen(COLLISION_PUSH_XY, COLLISION_PUSH_XY, COLLISION_PUSH_Z);
    const Float3 Ki = rounded(mulEach(gain, Si));
    const Float3 Kj = rounded(mulEach(gain, Sj));

    pushEntity(i, Ki.x, Ki.y, Ki.z);
    pushEntity(j, Kj.x, Kj.y, Kj.z);
    translateEntity(i, Si.x, Si.y, Si.z);
    translateEntity(j, Sj.x, Sj.y, Sj.z);
}
