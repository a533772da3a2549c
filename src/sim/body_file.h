// The body file: one soft body as whitespace-separated decimal text.
//
//   header   "%d %d %d %f %d %d"  numPoints numSprings numFaces radius flags spare
//   points   "%f %f %f %f"        x y z mass, numPoints times
//   springs  "%d %d" then "%f"    p0 p1, stiffness, numSprings times
//   faces    "%d %d %d"           p0 p1 p2, numFaces times
//
// Line layout is only a convention; any white space separates values.
#pragma once

#include <cstdint>

#include "sim/load_result.h"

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
// the file, the record and what is wrong: a file that
// cannot be opened, a negative count, a spring or face index outside
// 0 to numPoints - 1, a spring whose two masses add up to no mass, a face
// corner without mass in a body the wind blows on, a point value or
// stiffness too large to hold, a body with points but no total mass, a
// body too large to allocate.  A body turned away leaves its slot
// inactive (no points); what was printed of its listing stays printed.  A
// slot outside 0 to MAX_ENTITIES - 1 loads nothing and is no fault.
[[nodiscard]] LoadResult loadEntity(int16_t slot, const char* fileName);
