// Three-component vectors for the simulation's one numeric pattern: read
// float components, widen them to Extended, compute, and round each
// component to float where it is stored.
//
// Float3 is a vector as stored (single precision).  Vec3 is a vector being
// computed (Extended).  A Float3 widens to a Vec3 implicitly, and widening
// is exact, so arithmetic on stored vectors is always done in Extended; a
// result becomes single precision only through rounded() or store(), which
// round each component once with static_cast<float>.
//
// Each operator is its scalar expression written out per axis, operands in
// the order shown: a * v is {a*v.x, a*v.y, a*v.z}, v * a is {v.x*a, ...},
// dot(a, b) is (a.x*b.x + a.y*b.y) + a.z*b.z.  Every intermediate is an
// Extended; nothing is fused (the build turns contraction off) or
// reassociated.  Only +, -, *, / and unary minus are used on Extended.
#pragma once

#include "util/extended.h"

struct Float3 {
    float x, y, z;
};

struct Vec3 {
    Extended x, y, z;

    Vec3(Extended vx, Extended vy, Extended vz) : x(vx), y(vy), z(vz) {}
    // Widening, exact, and deliberately implicit.
    Vec3(const Float3& f)
        : x(static_cast<Extended>(f.x)), y(static_cast<Extended>(f.y)), z(static_cast<Extended>(f.z)) {}

    Vec3& operator+=(const Vec3& b) {
        x = x + b.x;
        y = y + b.y;
        z = z + b.z;
        return *this;
    }
};

inline Vec3 widen(float x, float y, float z) { return Vec3(Float3{x, y, z}); }

// Each component rounded to float once.
inline Float3 rounded(const Vec3& v) {
    return Float3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// rounded(v) into three separate float fields.
inline void store(const Vec3& v, float& x, float& y, float& z) {
    x = static_cast<float>(v.x);
    y = static_cast<float>(v.y);
    z = static_cast<float>(v.z);
}

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 operator-(const Vec3& v) { return Vec3(-v.x, -v.y, -v.z); }
inline Vec3 operator*(Extended s, const Vec3& v) { return Vec3(s * v.x, s * v.y, s * v.z); }
inline Vec3 operator*(const Vec3& v, Extended s) { return Vec3(v.x * s, v.y * s, v.z * s); }
inline Vec3 operator/(const Vec3& v, Extended s) { return Vec3(v.x / s, v.y / s, v.z / s); }

// {a.x*b.x, a.y*b.y, a.z*b.z}: a separate gain for each axis.
inline Vec3 mulEach(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

// (a.x*b.x + a.y*b.y) + a.z*b.z.
inline Extended dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b, each component (first product) - (second product).
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
