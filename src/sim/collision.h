// Body-to-body collision: each body a sphere of its radius around its
// stored centroid.
#pragma once

#include <cstdint>

constexpr float COLLISION_MIN_DISTANCE = 1.0f;
constexpr float COLLISION_GAIN = 0.5f;     // fraction of the overlap removed by one test
constexpr float COLLISION_PUSH_XY = 0.65f; // velocity kick per unit of shift, x and y
constexpr float COLLISION_PUSH_Z = 0.25f;  // and z

// When the spheres of i and j overlap strictly, shifts both apart along
// the line between their centroids (the lighter body further), removing
// half the overlap, and pushes every point of each by 0.65 of its body's
// shift on x and y and 0.25 on z.  Centroids closer than 1 count as 1
// apart.  Reads only the stored centroids, radii and total masses; a slot
// without points, or outside the table, is left alone.
void collideEntities(int16_t i, int16_t j);
