// The gusty wind on the triangles of wind-blown bodies.
#pragma once

#include <cstdint>

constexpr float WIND_MIN_LENGTH = 0.001f;  // stands in for a zero normal length or corner speed
constexpr double WIND_DRAG = -0.003;       // drag on the first corner's velocity
constexpr float GUST_STEP = 0.00001f;

// This frame's offset to the wind strength; 0 at program start, written
// only by randomGust.
extern float gust;

// gust = ((r mod 100) - 50) * GUST_STEP with r the next nextRandom(): one
// of -50 to +49 steps.
void randomGust();

// For each face in index order: the unit normal n of the triangle,
// strength s = |n . W| (windStrength + gust) with W the wind direction as
// stored, and g = s W + WIND_DRAG |n . u| / |u| u with u the first
// corner's velocity; each corner's velocity gains g over its own mass.
// A face with collinear corners adds nothing.  Faces whose indices lie
// outside the points are skipped.
void applyWind(int16_t slot);
