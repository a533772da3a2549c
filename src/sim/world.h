// The world constants, read from the world file at start-up, and the
// bounds a world must keep for the simulation to stay finite.
#pragma once

#include <cfloat>

#include "sim/load_result.h"
#include "sim/solver.h"
#include "sim/wind.h"

struct World {
    float gravity;        // added to vz once a frame while a point is not below the floor
    float restitution;    // floor or ceiling contact: vz becomes -(vz * restitution)
    float floorFriction;  // floor contact: vx and vy are multiplied by it
    float floorZ;         // lowest height of any point
    float ceilingZ;       // highest height of any point
    float windStrength;   // base strength; the frame's gust is added to it
    float windDirX;       // wind direction, not normalised: its length
    float windDirY;       //   scales the wind twice over
    float windDirZ;
};

// Zero at program start; written only by loadWorld.
extern World WorldParams;

// The most speed one influence may give a point in one pass beyond what the
// speed cap leaves it: gravity, a bounce, the floor, the wind, a collision.
// The cap (MAX_POINT_SPEED) holds no speed across passes, since every pass
// starts again from at most the cap, so none of these compounds from one
// pass to the next.  But a point sent faster than its neighbours stretches
// its springs by that much, and a stretch far beyond the cap is one the
// springs may not undo: there the cap cuts the velocity half of each
// correction and the position half overshoots.  Bodies are seen to come back
// together from stretches of about 1e5 (tests/sim/finite_run_test.cpp runs
// every bound), and beyond that to fly apart, doubling in size every hundred
// frames or so until they are not finite.  A tenth of that:
constexpr double KICK_LIMIT = 1.0e4;

// Floor contacts come after the cap: the friction multiplies a speed of at
// most MAX_POINT_SPEED, so FRICTION_MAX keeps the product within KICK_LIMIT.
constexpr double FRICTION_MIN = -1.0;
constexpr double FRICTION_MAX = KICK_LIMIT / MAX_POINT_SPEED;

// Every height ends each pass between floor and ceiling, so gravity and the
// bounces, which act on vz alone, change a body's shape by no more than the
// band between them.  In a band no higher than KICK_LIMIT (or with the
// ceiling below the floor, where every point ends each pass on the floor)
// only the arithmetic bounds them: vz stays a float while gravity and
// MAX_POINT_SPEED times the bounces' gain are each within this (see
// loadWorld).  In a higher band, KICK_LIMIT bounds them.
constexpr double HELD_SPEED_LIMIT = FLT_MAX * 0x1p-17;

// The most |gravity| and |restitution| may be in a world with this floor
// and ceiling.
double gravityLimit(const World& w);
double restitutionLimit(const World& w);

// randomGust adds at most 50 steps either way to the strength.
constexpr double GUST_LIMIT = 50.0 * GUST_STEP;
// |W|^2 (|windStrength| + GUST_LIMIT), W the wind direction: the most one
// face pushes with (see loadWorld).
constexpr double WIND_PUSH_LIMIT = KICK_LIMIT * -WIND_DRAG;

// Nine reals in three reads: "%f %f %f" gravity, restitution, floor
// friction; "%f %f" floor and ceiling; "%f %f %f %f" wind strength and
// direction.  No read is checked: values that cannot be read keep the
// contents WorldParams had.  A file that cannot be opened is turned away
// with "couldn't open NAME".
//
// A world the simulation could not run is turned away with a fault naming
// the file, the value and what is wrong, and WorldParams is left as it was:
// a value that is not finite ("NAME: gravity: not a finite value"), gravity
// or restitution beyond gravityLimit or restitutionLimit, floor friction
// outside FRICTION_MIN to FRICTION_MAX, a wind pushing harder than
// WIND_PUSH_LIMIT.
[[nodiscard]] LoadResult loadWorld(const char* fileName);
