#include "sim/solver.h"

#include <cstring>
#include <vector>

#include "sim/entity.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/extended.h"

namespace {

// setPosition and setVelocity of values already rounded to float.
void putPosition(MassPoint& p, const Float3& v) {
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
}
void putVelocity(MassPoint& p, const Float3& v) {
    p.vx = v.x;
    p.vy = v.y;
    p.vz = v.z;
}

// The shares of the force F (as relaxSpring chooses it from the stretch s
// and the stiffness k) the two ends take by their masses,
// F mB / (mA + mB) and F mA / (mA + mB), each rounded to float.
void extendedForceShares(float s, float k, float massA, float massB, float& fa, float& fb) {
    // F = s k / 2, but never more than half of s: a spring closes at most
    // half its own error in one pass.  For any stiffness of 0 or more the
    // new length L - F stays between L and (L + r) / 2, on the same side of
    // r as L.
    //
    // The rule: long (r < L), F = min(F, c); short (r > L), F = max(F, c).
    // Both products are exact in Extended (s k has at most 48 significant
    // bits, and the gain is a power of two), so c < F for a long spring and
    // c > F for a short one each come to k > 1, and the choice is made on k,
    // which is known long before s: no branch on the spring's sign, which
    // follows no pattern a predictor could learn, and nothing added to the
    // chain from one spring to the next.  (s is never 0 here: L != r.  When
    // s is not a number F and c are both that number, and when s is
    // infinite they are equal or F is not a number and k is not above 1.)
    const Extended F0 = static_cast<Extended>(s) * k * SPRING_GAIN;
    const Extended c = static_cast<Extended>(SPRING_GAIN) * s;
    const Extended F = k > 1.0f ? c : F0;

    // The lighter point takes the larger share; fa + fb = F.
    const Extended massSum = static_cast<Extended>(massA) + massB;
    fa = static_cast<float>(F * massB / massSum);
    fb = static_cast<float>(F * massA / massSum);
}

SOFTBODY_FALLBACK void fallbackForceShares(float s, float k, float massA, float massB, float& fa, float& fb) {
    extendedForceShares(s, k, massA, massB, fa, fb);
}

// The same shares; on the software arithmetic in double first.
void forceShares(float s, float k, float massA, float massB, float& fa, float& fb) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        // F is exact in double as in Extended (above); the sum, the product
        // and the quotient are one rounding each.
        const double F = k > 1.0f ? static_cast<double>(SPRING_GAIN) * s : static_cast<double>(s) * k * SPRING_GAIN;
        const double massSum = static_cast<double>(massA) + massB;
        const double qa = F * massB / massSum;
        const double qb = F * massA / massSum;
        if (floatRoundingSettled(qa, 3) && floatRoundingSettled(qb, 3)) {
            fa = static_cast<float>(qa);
            fb = static_cast<float>(qb);
            return;
        }
        fallbackForceShares(s, k, massA, massB, fa, fb);
    } else {
        extendedForceShares(s, k, massA, massB, fa, fb);
    }
}

// One spring, solved as a position correction rather than as a force.
// With d = B - A, L = |d|, n = d / L and the stretch s = L - r, the ends are
// moved together by F along n (apart when F < 0), A by +fa n and B by
// -fb n, where
//   fa = F mB / (mA + mB),   fb = F mA / (mA + mB),   fa + fb = F.
// Then B - A becomes (L - F) n: the spring's new length is L - F.  And
// mA fa = mB fb, so mA (fa n) + mB (-fb n) = 0: the pair's momentum and
// centre of mass are what they were.  (In exact arithmetic; every stored
// value below is rounded.)  Every value stored here is one Extended
// operation on floats rounded at once, or a length, or the shares; the
// shortcuts of util/vec3.h give each with the bits of its expression,
// written beside it.
void relaxSpring(MassPoint& a, MassPoint& b, float r, float k) {
    // d from A to B, its length L and direction n, each stored.
    const Float3 d = roundedDifference(position(b), position(a));  // rounded(position(b) - position(a))
    const float len = roundedLength(d);                             // vectorLength(d)
    const float L = len > 0 ? len : MIN_SPRING_LENGTH;
    if (r == L) {
        return;
    }
    const Float3 n = roundedQuotient(d, L);  // rounded(d / L)

    // Stretch s, positive when long, and the force's shares.
    const float s = roundedDifference(L, r);  // static_cast<float>(static_cast<Extended>(L) - r)
    float fa;
    float fb;
    forceShares(s, k, a.mass, b.mass, fa, fb);

    const Float3 ia = roundedProduct(fa, n);  // rounded(fa * n)
    const Float3 ib = roundedProduct(fb, n);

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
    // (In this order: a spring's two ends may be one point.)
    putVelocity(a, roundedSum(velocity(a), ia));         // velocity(a) + ia
    putVelocity(b, roundedDifference(velocity(b), ib));  // velocity(b) - ib
    putPosition(a, roundedSum(position(a), ia));
    putPosition(b, roundedDifference(position(b), ib));
}

void integratePoint(MassPoint& p, int pass) {
    const World& w = WorldParams;
    // x += v, then v *= damping: explicit steps of one pass each.
    // setPosition(p, position(p) + velocity(p)), setVelocity(p, velocity(p) *
    // VELOCITY_DAMPING), vectorLength(velocity(p)), as in relaxSpring.
    putPosition(p, roundedSum(position(p), velocity(p)));
    putVelocity(p, roundedProduct(velocity(p), VELOCITY_DAMPING));

    const float speed = roundedLength(velocity(p));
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
    // (Each product and sum an Extended one of two floats, stored at once:
    // -(vz * e) rounds as -(the rounded vz * e).)
    if (p.z > w.ceilingZ) {
        p.z = w.ceilingZ;
        p.vz = -roundedProduct(p.vz, w.restitution);
    }
    if (p.z < w.floorZ) {
        p.z = w.floorZ;
        p.vx = roundedProduct(p.vx, w.floorFriction);
        p.vy = roundedProduct(p.vy, w.floorFriction);
        p.vz = -roundedProduct(p.vz, w.restitution);
    } else if (pass == 0) {
        p.vz = roundedSum(p.vz, w.gravity);
    }
}

// The order the springs of one body are relaxed in.
//
// A spring reads and writes the positions and velocities of its own two
// points and nothing else that a spring writes (masses, rest lengths and
// stiffnesses are only read).  So two springs that share no point commute,
// and any order that keeps, for every point, the order of the springs that
// touch it gives the same numbers bit for bit as index order.  In index
// order each spring waits on the one before it far more often than it must;
// here the springs are sorted by level, a spring's level being one more than
// the highest level of the springs before it that share a point with it.
// The springs of one level are independent, so the processor overlaps them.
//
// Built once per body and kept while the body's springs stay as they were:
// the record keeps a copy of the spring array and compares it on every use,
// so a spring changed in place, a new array at the old address or a new
// point count all rebuild it.
struct SpringOrder {
    const Spring* springs = nullptr;
    int numSprings = -1;
    int numPoints = -1;
    std::vector<Spring> copy;     // the springs the order was built from
    std::vector<int16_t> order;   // the springs with both ends in range, by level
};

SpringOrder springOrders[MAX_ENTITIES];

bool orderFits(const SpringOrder& o, const Entity& e) {
    return o.springs == e.springs && o.numSprings == e.numSprings && o.numPoints == e.numPoints &&
           (o.copy.empty() || std::memcmp(o.copy.data(), e.springs, sizeof(Spring) * o.copy.size()) == 0);
}

void buildOrder(SpringOrder& o, const Entity& e) {
    const int n = e.numSprings > 0 ? e.numSprings : 0;
    o.springs = e.springs;
    o.numSprings = e.numSprings;
    o.numPoints = e.numPoints;
    o.copy.assign(e.springs, e.springs + n);
    o.order.clear();

    // Each spring's level from the last level seen at either end; springs
    // that are skipped get none and hold nothing up.
    std::vector<int> lastLevel(static_cast<size_t>(e.numPoints), -1);
    std::vector<int> level(static_cast<size_t>(n), -1);
    int levels = 0;
    for (int i = 0; i < n; ++i) {
        const Spring& s = e.springs[i];
        if (s.p0 < 0 || s.p0 >= e.numPoints || s.p1 < 0 || s.p1 >= e.numPoints) {
            continue;
        }
        int& l0 = lastLevel[static_cast<size_t>(s.p0)];
        int& l1 = lastLevel[static_cast<size_t>(s.p1)];
        const int l = (l0 > l1 ? l0 : l1) + 1;
        l0 = l;
        l1 = l;
        level[static_cast<size_t>(i)] = l;
        levels = l + 1 > levels ? l + 1 : levels;
    }
    // A stable counting sort by level: index order within each level.
    std::vector<int> start(static_cast<size_t>(levels) + 1, 0);
    for (int i = 0; i < n; ++i) {
        if (level[static_cast<size_t>(i)] >= 0) {
            ++start[static_cast<size_t>(level[static_cast<size_t>(i)]) + 1];
        }
    }
    for (int l = 0; l < levels; ++l) {
        start[static_cast<size_t>(l) + 1] += start[static_cast<size_t>(l)];
    }
    o.order.resize(static_cast<size_t>(start[static_cast<size_t>(levels)]));
    for (int i = 0; i < n; ++i) {
        const int l = level[static_cast<size_t>(i)];
        if (l >= 0) {
            o.order[static_cast<size_t>(start[static_cast<size_t>(l)]++)] = static_cast<int16_t>(i);
        }
    }
}

// The slot's order, rebuilt first if the body's springs changed.
const SpringOrder& orderFor(int16_t slot, const Entity& e) {
    SpringOrder& o = springOrders[slot];
    if (!orderFits(o, e)) {
        buildOrder(o, e);
    }
    return o;
}

void relaxInOrder(const Entity& e, const SpringOrder& o) {
    MassPoint* const points = e.points;
    const Spring* const springs = e.springs;
    for (const int16_t i : o.order) {
        const Spring& s = springs[i];
        relaxSpring(points[s.p0], points[s.p1], s.restLength, s.stiffness);
    }
}

}  // namespace

void forgetSpringOrders() {
    for (SpringOrder& o : springOrders) {
        o = SpringOrder{};
    }
}

void relaxSprings(int16_t slot) {
    Entity* e = activeEntity(slot);
    if (e == nullptr || e->springs == nullptr) {
        return;
    }
    relaxInOrder(*e, orderFor(slot, *e));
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
        if (e->springs != nullptr) {
            relaxInOrder(*e, orderFor(slot, *e));
        }
        integratePoints(slot, pass);
    }
}
