// The body file: one soft body as whitespace-separated decimal text.
//
//   header   "%d %d %d %f %d %d"  numPoints numSprings numFaces radius flags spare
//   points   "%f %f %f %f"        x y z mass, numPoints times
//   springs  "%d %d" then "%f"    p0 p1, stiffness, numSprings times
//   faces    "%d %d %d"           p0 p1 p2, numFaces times
//
// Line layout is only a convention; any white space separates values.
#pragma once

#include <cfloat>
#include <cstdint>

#include "sim/collision.h"
#include "sim/entity.h"
#include "sim/load_result.h"
#include "sim/wind.h"
#include "sim/world.h"

// The bounds a body must keep for the simulation to stay finite; each is
// worked out where body_file.cpp checks it.
//
// The largest coordinate of a point, in a body the wind blows on and in
// any other.
constexpr double WIND_COORD_LIMIT = 0x1p60;
constexpr double COORD_LIMIT = 0x1p120;
// The least mass a wind-blown corner needs for each face it is a corner of.
constexpr double WIND_MASS_PER_FACE = -WIND_DRAG;
// The largest collision radius: with both radii at it, a collision pushes a
// point by at most KICK_LIMIT.
constexpr double RADIUS_LIMIT = KICK_LIMIT * MIN_PUSH_MASS / (2.0 * COLLISION_GAIN * COLLISION_PUSH_XY);
// The least total mass of a body with points.
constexpr double MIN_TOTAL_MASS = RADIUS_LIMIT / FLT_MAX;

// Reads the body file into the slot and prints the load listing as it
// goes: "\n%d: %f, %f, %f" per point (index, x, y, z) and
// "\n%d: %d, %d, %f, %f" per spring (index, p0, p1, restLength,
// stiffness).  Velocities start at 0; each rest length is the distance
// between the spring's points as loaded; totalMass is set last.
//
// A record whose read meets the end of the file before its first value
// turns the body away with the fault "Error reading file".  A value
// that is not a number is not reported: it and everything after it keep
// their contents (zero).  The header read is not checked, so an empty file
// leaves the counts as they stood.
//
// A body the simulation could not run is turned away with a fault naming
// the file, the record and what is wrong: a file that cannot be opened, a
// negative count, a radius that is not finite or above RADIUS_LIMIT, a
// coordinate that is not finite or beyond +-WIND_COORD_LIMIT (wind-blown) or
// +-COORD_LIMIT, a mass that is not finite or negative ("NAME: point 3:
// negative mass"), a spring or face index outside 0 to numPoints - 1, a
// spring whose two masses add up to no mass, a stiffness that is not finite
// or negative, a corner of a wind-blown body with less than
// WIND_MASS_PER_FACE of mass for each face it is a corner of (none at all:
// "has no mass for the wind to push"), a body with points but no total mass,
// one whose total mass is not finite or below MIN_TOTAL_MASS, a body too
// large to allocate.  A body turned away leaves its slot
// inactive (no points); what was printed of its listing stays printed.  A
// slot outside 0 to MAX_ENTITIES - 1 loads nothing and is no fault.
[[nodiscard]] LoadResult loadEntity(int16_t slot, const char* fileName);
