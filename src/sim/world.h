// The world constants, read from the world file at start-up.
#pragma once

#include "sim/load_result.h"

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

// Nine reals in three reads: "%f %f %f" gravity, restitution, floor
// friction; "%f %f" floor and ceiling; "%f %f %f %f" wind strength and
// direction.  No read is checked: values that cannot be read keep their
// contents.  A file that cannot be opened is the one fault: "couldn't
// open NAME".
[[nodiscard]] LoadResult loadWorld(const char* fileName);
