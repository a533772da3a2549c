// One frame of the simulation for every body in the table.
#pragma once

// Each slot with points, in slot order, is stepped (stepEntity) and then
// tested against every other slot with points (collideEntities(i, j)), so
// a body stepped later already moves from where the earlier tests shifted
// it and sees their new centroids.
void stepBodies();
