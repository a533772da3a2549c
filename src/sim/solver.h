// The spring solver and point integrator: one frame of one soft body.
#pragma once

#include <cstdint>

constexpr int SOLVER_PASSES = 2;
constexpr float SPRING_GAIN = 0.5f;          // force factor and force limit
constexpr float MIN_SPRING_LENGTH = 0.0001f; // working length of a spring of length 0
constexpr float VELOCITY_DAMPING = 0.9988f;  // per pass
constexpr double MAX_POINT_SPEED = 100.0;
constexpr double REST_SPEED = 0.01;

// Advances an active body by one frame: computeCentroid first, then two
// passes, each of
//   - pass 0 only, for a body with flags bit 0: applyWind;
//   - every spring pulls (or pushes) its two points along itself by a
//     share of its stretch, into velocity and position alike;
//   - every point in index order moves by its velocity, is damped, has its
//     speed capped at 100 or zeroed below 0.01, is held between ceiling
//     and floor (bouncing with restitution, floor friction on vx and vy),
//     and in pass 0 gets gravity unless it was below the floor.
// Changes only the body's positions, velocities and centroid.  Slots
// outside the table or without points, and springs whose indices lie
// outside the points, are left alone.
//
// The springs are not taken in index order but level by level (cached per
// slot, rebuilt whenever the slot's springs or point count change).  That
// order keeps, at every point, the order of the springs that touch it, so
// the numbers are the same, bit for bit, as in index order.
void stepEntity(int16_t slot);

// The spring step and the point step of one pass on their own, for a
// caller that takes a pass apart.  In each pass stepEntity runs the spring
// step itself, through the same cached order as relaxSprings (it does not
// call relaxSprings), and then calls integratePoints.
void relaxSprings(int16_t slot);
// Every slot's cached order dropped, to be rebuilt on its next use: for a
// caller that puts new arrays where others stood (a restored snapshot).
void forgetSpringOrders();
void integratePoints(int16_t slot, int pass);
