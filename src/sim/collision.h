// Body-to-body collision: each body a sphere of its radius around its
// stored centroid.
#pragma once

#include <cstdint>

constexpr float COLLISION_MIN_DISTANCE = 1.0f;
constexpr float COLLISION_GAIN = 0.5f;     // fraction of the overlap removed by one test
constexpr float COLLISION_PUSH_XY = 0.65f; // push per unit of shift, x and y
constexpr float COLLISION_PUSH_Z = 0.25f;  // and z

// When the spheres of i and j overlap strictly, shifts both apart along
// the line between their centroids (the lighter body further), removing
// half the overlap.  Before that it pushes each body with K, its shift
// scaled by 0.65 on x and y and 0.25 on z, through pushEntity: every point
// of the body has K divided by its own mass (held at no less than
// MIN_PUSH_MASS) added to its velocity, so a light point is kicked harder
// than a heavy one and each point gets the whole of K over its mass.
// Centroids closer than 1 count as 1 apart.  Reads only the stored
// centroids, radii and total masses; a slot with a point count of 0 or
// less, or outside the table, is left alone.
void collideEntities(int16_t i, int16_t j);
