// Small bodies built in memory for the simulation tests, and the reset of
// the simulation's shared tables between tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/camera.h"
#include "driver/demo.h"
#include "sim/entity.h"
#include "sim/wind.h"
#include "sim/world.h"

// The bodies built here point at the test's own arrays, which the reset
// drops without freeing.
inline void resetSimulation() { resetProgramGlobals(); }

inline MassPoint massPoint(float x, float y, float z, float mass) {
    MassPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.mass = mass;
    return p;
}

// The arrays of one body, owned by the test; placeBody points a slot at them.
struct BodyArrays {
    std::vector<MassPoint> points;
    std::vector<Spring> springs;
    std::vector<Face> faces;
};

inline void placeBody(int16_t slot, BodyArrays& body, int16_t flags = 0, float radius = 0.0f) {
    Entity& e = entityTable[slot];
    e = Entity{};
    e.flags = flags;
    e.radius = radius;
    e.numPoints = static_cast<int16_t>(body.points.size());
    e.numSprings = static_cast<int16_t>(body.springs.size());
    e.numFaces = static_cast<int16_t>(body.faces.size());
    e.points = body.points.empty() ? nullptr : body.points.data();
    e.springs = body.springs.empty() ? nullptr : body.springs.data();
    e.faces = body.faces.empty() ? nullptr : body.faces.data();
    computeTotalMass(slot);
}

// A spring at its loaded rest length.
inline Spring springBetween(const BodyArrays& body, int16_t p0, int16_t p1, float stiffness) {
    const MassPoint& a = body.points[static_cast<size_t>(p0)];
    const MassPoint& b = body.points[static_cast<size_t>(p1)];
    return Spring{p0, p1, vectorLength(a.x - b.x, a.y - b.y, a.z - b.z), stiffness};
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Inside a death test: the program's messages go to standard output, which
// the death test cannot match, so send them to standard error.
inline void stdoutToStderr() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
