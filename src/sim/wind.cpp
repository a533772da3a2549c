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

void addOver(MassPoint& p, float gx, float gy, float gz) {
    p.vx = static_cast<float>(p.vx + static_cast<Extended>(gx) / p.mass);
    p.vy = static_cast<float>(p.vy + static_cast<Extended>(gy) / p.mass);
    p.vz = static_cast<float>(p.vz + static_cast<Extended>(gz) / p.mass);
}

}  // namespace

void applyWind(int16_t slot) {
    if (slot < 0 || slot >= MAX_ENTITIES) {
        return;
    }
    Entity& e = entityTable[slot];
    if (e.numPoints <= 0 || e.points == nullptr || e.faces == nullptr) {
        return;
    }
    const World& w = WorldParams;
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

        // Two edges from the first corner and their cross product.
        const Extended e1x = static_cast<Extended>(p1.x) - p0.x;
        const Extended e1y = static_cast<Extended>(p1.y) - p0.y;
        const Extended e1z = static_cast<Extended>(p1.z) - p0.z;
        const Extended e2x = static_cast<Extended>(p2.x) - p0.x;
        const Extended e2y = static_cast<Extended>(p2.y) - p0.y;
        const Extended e2z = static_cast<Extended>(p2.z) - p0.z;
        const float Nx = static_cast<float>(e1y * e2z - e1z * e2y);
        const float Ny = static_cast<float>(e1z * e2x - e1x * e2z);
        const float Nz = static_cast<float>(e1x * e2y - e1y * e2x);
        float nl = vectorLength(Nx, Ny, Nz);
        if (nl == 0) {
            nl = WIND_MIN_LENGTH;
        }
        const float nx = static_cast<float>(Nx / static_cast<Extended>(nl));
        const float ny = static_cast<float>(Ny / static_cast<Extended>(nl));
        const float nz = static_cast<float>(Nz / static_cast<Extended>(nl));

        // Strongest with the face square to the wind, whichever way it is
        // wound.
        const Extended facing = static_cast<Extended>(nx) * w.windDirX +
                                static_cast<Extended>(ny) * w.windDirY +
                                static_cast<Extended>(nz) * w.windDirZ;
        const float s = static_cast<float>(std::fabs(facing) * strength);

        // Drag against the first corner's motion, scaled by how square the
        // face moves through the air.
        const float ux = p0.vx;
        const float uy = p0.vy;
        const float uz = p0.vz;
        float V = vectorLength(ux, uy, uz);
        if (V == 0) {
            V = WIND_MIN_LENGTH;
        }
        const Extended moving = static_cast<Extended>(nx) * ux + static_cast<Extended>(ny) * uy +
                                static_cast<Extended>(nz) * uz;
        const Extended c = std::fabs(moving) / V;
        const Extended drag = WIND_DRAG * c;

        const float gx = static_cast<float>(static_cast<Extended>(s) * w.windDirX + drag * ux);
        const float gy = static_cast<float>(static_cast<Extended>(s) * w.windDirY + drag * uy);
        const float gz = static_cast<float>(static_cast<Extended>(s) * w.windDirZ + drag * uz);

        addOver(p0, gx, gy, gz);
        addOver(p1, gx, gy, gz);
        addOver(p2, gx, gy, gz);
    }
}
