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
//
// Below them, shortcuts for the patterns the hot loops repeat: one
// operation on floats stored at once, and a vector's length.  Each gives
// the bits of the Extended expression it names, on both arithmetics; where
// Extended is the software type it computes them with the machine's own
// float and double operations, which cost an instruction where the
// software type's cost tens.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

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

// --- shortcuts ---------------------------------------------------------------

// Where Extended is the software type (util/soft_extended.h), the
// shortcuts take the machine's float and double arithmetic; on the x87
// they are the Extended expressions they stand for, instruction for
// instruction.
template <typename E>
constexpr bool softwareArithmetic = requires { requires E::software; };
inline constexpr bool EXTENDED_IN_SOFTWARE = softwareArithmetic<Extended>;

// Where a shortcut falls back on the Extended expression, that is a call
// of its own, kept out of the loop that the shortcut is in (the software
// type's operations inline would crowd its registers).  On the x87 the
// expressions are a few instructions and stay inline, and the fallback
// is not called at all (hence maybe_unused).
#if defined(__GNUC__)
#define SOFTBODY_FALLBACK [[maybe_unused, gnu::noinline, gnu::cold]]
#else
#define SOFTBODY_FALLBACK [[maybe_unused]]
#endif

namespace exact {
template <typename E>
SOFTBODY_FALLBACK float sum(float a, float b) { return static_cast<float>(static_cast<E>(a) + b); }
template <typename E>
SOFTBODY_FALLBACK float difference(float a, float b) { return static_cast<float>(static_cast<E>(a) - b); }
template <typename E>
SOFTBODY_FALLBACK float product(float a, float b) { return static_cast<float>(static_cast<E>(a) * b); }
template <typename E>
SOFTBODY_FALLBACK float quotient(float a, float b) { return static_cast<float>(static_cast<E>(a) / b); }
// vectorLength (sim/entity.h).
template <typename E>
SOFTBODY_FALLBACK float length(const Float3& v) {
    E sum = static_cast<E>(v.z) * v.z + static_cast<E>(v.y) * v.y;
    sum += static_cast<E>(v.x) * v.x;
    return static_cast<float>(sqrt(sum));
}
}  // namespace exact

// static_cast<float>(Extended(a) op Extended(b)) for floats a and b, op one
// of + - * /: the exact result rounded to 64 bits, then to float.  With
// 64 >= 2 * 24 + 2 bits the first rounding never changes the second
// (double rounding is innocuous at that precision for the four operations
// and the square root), and no such result is near the extended format's
// range ends, so this is the float operation itself, correctly rounded,
// float denormals and overflow included.  A NaN result is left to
// Extended: which NaN comes out is the one thing the two need not agree on.
inline float roundedSum(float a, float b) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        const float r = a + b;
        if (r == r) {
            return r;
        }
        return exact::sum<Extended>(a, b);
    }
    return static_cast<float>(static_cast<Extended>(a) + b);
}
inline float roundedDifference(float a, float b) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        const float r = a - b;
        if (r == r) {
            return r;
        }
        return exact::difference<Extended>(a, b);
    }
    return static_cast<float>(static_cast<Extended>(a) - b);
}
inline float roundedProduct(float a, float b) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        const float r = a * b;
        if (r == r) {
            return r;
        }
        return exact::product<Extended>(a, b);
    }
    return static_cast<float>(static_cast<Extended>(a) * b);
}
inline float roundedQuotient(float a, float b) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        const float r = a / b;
        if (r == r) {
            return r;
        }
        return exact::quotient<Extended>(a, b);
    }
    return static_cast<float>(static_cast<Extended>(a) / b);
}

// rounded(Vec3(a) + Vec3(b)), rounded(Vec3(a) - Vec3(b)), rounded(s * Vec3(v)),
// rounded(Vec3(v) * s) and rounded(Vec3(v) / s), per axis as above.
inline Float3 roundedSum(const Float3& a, const Float3& b) {
    return Float3{roundedSum(a.x, b.x), roundedSum(a.y, b.y), roundedSum(a.z, b.z)};
}
inline Float3 roundedDifference(const Float3& a, const Float3& b) {
    return Float3{roundedDifference(a.x, b.x), roundedDifference(a.y, b.y), roundedDifference(a.z, b.z)};
}
inline Float3 roundedProduct(float s, const Float3& v) {
    return Float3{roundedProduct(s, v.x), roundedProduct(s, v.y), roundedProduct(s, v.z)};
}
inline Float3 roundedProduct(const Float3& v, float s) {
    return Float3{roundedProduct(v.x, s), roundedProduct(v.y, s), roundedProduct(v.z, s)};
}
inline Float3 roundedQuotient(const Float3& v, float s) {
    return Float3{roundedQuotient(v.x, s), roundedQuotient(v.y, s), roundedQuotient(v.z, s)};
}

// Whether `approx`, a double evaluation of an Extended expression with at
// most `roundings` roundings, rounds to float as the Extended value does.
// Each rounding is off by at most 2^-53 of its result in double and 2^-64
// in Extended, and, so long as no difference of two rounded values comes in
// (whose relative error nothing bounds), the errors compose: the two values
// lie within `roundings` units in the last place of approx of each other.
// No midpoint between two floats within four times that distance, and a
// normal float's magnitude, and both round alike.  Anything else (a float
// denormal, overflow, infinities, NaNs, a rounding too close to call) is
// the caller's to compute in Extended, about once in 2^24 near a midpoint.
inline bool floatRoundingSettled(double approx, uint32_t roundings) {
    const uint64_t bits = std::bit_cast<uint64_t>(approx);
    const uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    // A float's normals: biased exponents 1023 - 126 to 1023 + 127.
    if (exponent - (1023 - 126) > 126 + 127) {
        return false;
    }
    const uint32_t dropped = static_cast<uint32_t>(bits) & 0x1FFFFFFF;  // the 29 bits float leaves off
    const uint32_t distance = dropped > 0x10000000 ? dropped - 0x10000000 : 0x10000000 - dropped;
    return distance > 4 * roundings + 4;
}

// vectorLength's value (sim/entity.h): static_cast<float>(sqrt((z*z +
// y*y) + x*x)), every step at extended precision.  In double the squares
// are exact and no term is negative, three roundings in all.
inline float roundedLength(const Float3& v) {
    if constexpr (EXTENDED_IN_SOFTWARE) {
        const double sum = (static_cast<double>(v.z) * v.z + static_cast<double>(v.y) * v.y) +
                           static_cast<double>(v.x) * v.x;
        if (sum == 0) {
            return 0.0f;  // three zeros: +0 in both
        }
        const double root = std::sqrt(sum);
        if (floatRoundingSettled(root, 3)) {
            return static_cast<float>(root);
        }
        return exact::length<Extended>(v);
    }
    Extended sum = static_cast<Extended>(v.z) * v.z + static_cast<Extended>(v.y) * v.y;
    sum += static_cast<Extended>(v.x) * v.x;
    return static_cast<float>(sqrt(sum));
}
