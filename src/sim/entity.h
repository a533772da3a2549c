// The entity table: every soft body of the scene as point masses joined by
// springs, with triangles that catch the wind.  Twenty slots in static
// storage, addressed by slot number 0-19; a slot is active while its
// numPoints is above 0.
//
// Axes: x across the view, y the depth axis (the camera looks along +y),
// z height.  Positions, velocities and masses are single precision; every
// sum and product below is formed in Extended and rounded to float when
// stored (util/vec3.h).
#pragma once

#include <cstdint>
#include <span>

#include "util/vec3.h"

constexpr int16_t MAX_ENTITIES = 20;
// Masses below this count as this much when a push is divided by them.
constexpr float MIN_PUSH_MASS = 0.4f;

struct MassPoint {
    float x, y, z;     // position
    float vx, vy, vz;  // displacement one solver pass adds to the position
    int16_t screenX;   // projected column, -666 when behind the camera;
    int16_t screenY;   // projected row (kept adjacent to screenX)
    float mass;        // from the body file, never changed
};

struct Spring {
    int16_t p0, p1;    // indices into the body's points
    float restLength;  // distance between the two points as loaded
    float stiffness;   // from the body file
};

struct Face {
    int16_t p0, p1, p2;  // corners of one triangle; p0 drives the drag
};

struct Entity {
    int16_t flags;  // bit 0: the wind acts on the faces
    int16_t numPoints;
    int16_t numSprings;
    int16_t numFaces;
    int16_t spare;  // sixth header value of the body file, kept, never read
    float radius;   // collision sphere around the centroid
    float centroidX, centroidY, centroidZ;  // written by computeCentroid only
    float totalMass;                        // sum of the masses, set at load
    MassPoint* points;
    Spring* springs;
    Face* faces;
};

// All zero at program start.
extern Entity entityTable[MAX_ENTITIES];

// The entity in a slot, or null for a slot number outside the table.
Entity* slotEntity(int16_t slot);
// The entity in a slot while it is active: inside the table, numPoints
// above 0 and points allocated.  Null otherwise.
Entity* activeEntity(int16_t slot);
// The points of an active slot, in index order; none for any other slot.
std::span<MassPoint> activePoints(int16_t slot);

// A point's position and velocity as vectors, and their stores, which
// round each component to float.
inline Float3 position(const MassPoint& p) { return Float3{p.x, p.y, p.z}; }
inline Float3 velocity(const MassPoint& p) { return Float3{p.vx, p.vy, p.vz}; }
inline void setPosition(MassPoint& p, const Vec3& v) { store(v, p.x, p.y, p.z); }
inline void setVelocity(MassPoint& p, const Vec3& v) { store(v, p.vx, p.vy, p.vz); }
inline Float3 centroid(const Entity& e) { return Float3{e.centroidX, e.centroidY, e.centroidZ}; }

// Every slot: numPoints and numSprings 0, points and springs null.  Frees
// nothing.
void clearEntityTable();
// Allocates points, springs and faces with the counts already in the slot
// (a negative count gets no records).  points and springs are zeroed.
// Arrays a slot held before are not freed.
void allocEntityArrays(int16_t slot);
// Adds (dx, dy, dz) to every point's position; velocities, rest lengths and
// the centroid are not touched.
void translateEntity(int16_t slot, float dx, float dy, float dz);
// Adds (fx, fy, fz) / mass to every point's velocity, the mass held at no
// less than MIN_PUSH_MASS.  Every point gets the whole push over its own
// mass.
void pushEntity(int16_t slot, float fx, float fy, float fz);
// totalMass = sum of the point masses, rounded once.
void computeTotalMass(int16_t slot);
// The mean point position into centroidX/Y/Z.  Active slots only.
void computeCentroid(int16_t slot);
// sqrt(z*z + y*y + x*x), summed in that order, rounded to float.  Inline:
// the solver and the wind take several lengths per spring and face, and a
// call would pass each float through memory twice more on the way to and
// from the coprocessor.
inline float vectorLength(float x, float y, float z) {
    Extended sum = static_cast<Extended>(z) * z + static_cast<Extended>(y) * y;
    sum += static_cast<Extended>(x) * x;
    return static_cast<float>(sqrt(sum));
}
inline float vectorLength(const Float3& v) { return vectorLength(v.x, v.y, v.z); }
