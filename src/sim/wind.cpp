#include "sim/wind.h"

#include <cmath>

#include "sim/entity.h"
#include "sim/world.h"
#include "util/extended.h"
#include "util/random.h"

float gust = 0.0f;

void randomGust() {
    const int r = nextRandom();
    gust = static_cast<float>(static_cast<Extended>(r % 100 - 50) * GUST_STEP);
}

namespace {

// v += g / m: the push g over the point's own mass (not held at
// MIN_PUSH_MASS, unlike pushEntity).
void addOver(MassPoint& p, const Float3& g) { setVelocity(p, velocity(p) + g / p.mass); }

}  // namespace

// The wind on one face, a flat plate with unit normal n = N / |N|,
// N = (P1 - P0) x (P2 - P0).  Air flowing along W meets the plate through
// the component of W along n, so the wind's push scales with n . W: full
// for a face square to the wind, nothing for one edge-on to it.  The sign
// of n depends only on the order of the corners, so the magnitude is taken
// and the push is along W itself:
//   s = |n . W| (windStrength + gust),   push s W.
// n has length 1, so a face's size does not enter, and W, not normalised,
// enters twice (in s and in s W).
//
// The face's own motion through the air is damped the same way, with the
// first corner's velocity u standing for the face's.  With u^ = u / |u|,
// |n . u^| is how square the face moves (1 face-on, 0 edge-on), and the
// drag is that share of WIND_DRAG u, against u and linear in the speed:
//   g = s W + WIND_DRAG (|n . u| / |u|) u.
// Each corner then gets g over its own mass, v += g / m: the face as a
// whole gains 3 g of momentum.
void applyWind(int16_t slot) {
    Entity* body = activeEntity(slot);
    if (body == nullptr || body->faces == nullptr) {
        return;
    }
    Entity& e = *body;
    const World& w = WorldParams;
    const Float3 W{w.windDirX, w.windDirY, w.windDirZ};
    const Extended strength = static_cast<Extended>(w.windStrength) + gust;
    for (int16_t i = 0; i < e.numFaces; ++i) {
        const Face& f = e.faces[i];
        if (f.p0 < 0 || f.p0 >= e.numPoints || f.p1 < 0 || f.p1 >= e.numPoints || f.p2 < 0 ||
            f.p2 >= e.numPoints) {
            continue;
        }
        MassPoint& p0 = e.points[f.p0];
        MassPoint& p1 = e.points[f.p1];
        MassPoint& p2 = e.points[f.p2];

        // Two edges from the first corner and their cross product N.  A face
        // whose corners lie on one line has N = 0, so n = 0 (its length
        // taken as WIND_MIN_LENGTH) and both n . W and n . u are 0: no push
        // and no drag.
        const Vec3 e1 = position(p1) - position(p0);
        const Vec3 e2 = position(p2) - position(p0);
        const Float3 N = rounded(cross(e1, e2));
        float nl = vectorLength(N);
        if (nl == 0) {
            nl = WIND_MIN_LENGTH;
        }
        const Float3 n = rounded(N / nl);

        // Strongest with the face square to the wind, whichever way it is
        // wound.
        const Extended facing = dot(n, W);
        const float s = static_cast<float>(fabs(facing) * strength);

        // Drag against the first corner's motion, scaled by how square the
        // face moves through the air.
        const Float3 u = velocity(p0);
        float V = vectorLength(u);
        if (V == 0) {
            V = WIND_MIN_LENGTH;
        }
        const Extended moving = dot(n, u);
        const Extended c = fabs(moving) / V;
        const Extended drag = WIND_DRAG * c;

        const Float3 g = rounded(s * W + drag * u);

        addOver(p0, g);
        addOver(p1, g);
        addOver(p2, g);
    }
}
