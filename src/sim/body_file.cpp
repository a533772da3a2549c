#include "sim/body_file.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>

#include "sim/entity.h"
#include "sim/number_reader.h"
#include "util/extended.h"
#include "util/input_file.h"

namespace {

const char* const READ_ERROR = "Error reading file";

// One load in progress.  A body turned away is left inactive, so nothing
// steps, draws or dumps it if the end of the program is put off.
struct BodyLoad {
    const char* fileName;
    std::FILE* file = nullptr;
    Entity* body = nullptr;
    LoadResult result;

    // Records the fault, closes the file and leaves the slot inactive;
    // always false, so a check can end with `return reject(...)`.
    bool reject(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(result.message, sizeof result.message, format, args);
        va_end(args);
        result.ok = false;
        if (file != nullptr) {
            std::fclose(file);
            file = nullptr;
        }
        if (body != nullptr) {
            body->numPoints = 0;
            body = nullptr;
        }
        return false;
    }

    bool index(const char* record, int i, int16_t point, int16_t numPoints) {
        if (point >= 0 && point < numPoints) {
            return true;
        }
        if (numPoints > 0) {
            return reject("%s: %s %d: point %d outside 0-%d", fileName, record, i, point, numPoints - 1);
        }
        return reject("%s: %s %d: point %d, but the body has no points", fileName, record, i, point);
    }

    bool count(const char* what, int16_t n) {
        return n >= 0 || reject("%s: header: negative %s count %d", fileName, what, n);
    }

    // Every record read up to its first value, or the read error; a number
    // too long to mean anything turns the file away.
    bool read(const Field* fields, int n) {
        const int got = readFields(file, fields, n);
        if (got == READ_TOO_LONG) {
            return reject("%s: %s", fileName, NUMBER_TOO_LONG);
        }
        return got != READ_END || reject("%s", READ_ERROR);
    }

    bool readBody(int16_t slot, Entity& e);
};

bool BodyLoad::readBody(int16_t slot, Entity& e) {
    // Only a regular file is read: a FIFO would block the open for ever and
    // a directory or a device read as empty or endless.
    InputCheck check;
    file = openInputFile(fileName, check);
    if (file == nullptr) {
        if (check.fault == InputFault::NotRegular) {
            return reject("couldn't read %s: not a regular file", fileName);
        }
        return reject("couldn't open %s", fileName);
    }

    body = &e;
    // Header; its result is not examined, so whatever cannot be read keeps
    // the value it had.
    const Field header[] = {integerField(e.numPoints), integerField(e.numSprings),
                            integerField(e.numFaces),  realField(e.radius),
                            integerField(e.flags),     integerField(e.spare)};
    if (readFields(file, header, 6) == READ_TOO_LONG) {
        return reject("%s: %s", fileName, NUMBER_TOO_LONG);
    }
    if (!count("point", e.numPoints) || !count("spring", e.numSprings) || !count("face", e.numFaces)) {
        return false;
    }
    // A collision shifts each body by at most COLLISION_GAIN R, R the two
    // radii together (see collision.cpp: the shares q Mj and q Mi are the
    // overlap's half split by mass), and pushes every point of it by
    // COLLISION_PUSH_XY of that over a mass held at no less than
    // MIN_PUSH_MASS: with both radii at RADIUS_LIMIT, by KICK_LIMIT.  A
    // negative radius only makes the spheres smaller.
    if (!std::isfinite(e.radius) || e.radius > RADIUS_LIMIT) {
        return reject("%s: header: radius out of range", fileName);
    }

    allocEntityArrays(slot);
    if ((e.numPoints > 0 && e.points == nullptr) || (e.numSprings > 0 && e.springs == nullptr) ||
        (e.numFaces > 0 && e.faces == nullptr)) {
        return reject("%s: not enough memory for the body", fileName);
    }

    // Coordinates.  The wind's normal is the cross product of two edges,
    // each a difference of two coordinates: with every coordinate within
    // WIND_COORD_LIMIT = 2^60 an edge is within 2^61 and each component of
    // the product, a difference of two products of edge components, within
    // 2^123, below the float range (2^128) with room for a body pressed flat
    // between floor and ceiling to spread to several times its size.
    // Without wind the largest product is a spring's squared length (summed
    // at extended precision) and the largest stored value its length, within
    // 2 sqrt(3) COORD_LIMIT < 2^122, with the same room.
    const bool windBlown = (e.flags & 1) != 0;
    const double coordLimit = windBlown ? WIND_COORD_LIMIT : COORD_LIMIT;
    const auto inReach = [coordLimit](float c) {
        const double v = static_cast<double>(c);
        return v >= -coordLimit && v <= coordLimit;
    };
    for (int16_t i = 0; i < e.numPoints; ++i) {
        MassPoint& p = e.points[i];
        const Field point[] = {realField(p.x), realField(p.y), realField(p.z), realField(p.mass)};
        if (!read(point, 4)) {
            return false;
        }
        if (!inReach(p.x) || !inReach(p.y) || !inReach(p.z) || !std::isfinite(p.mass)) {
            return reject("%s: point %d: value out of range", fileName, i);
        }
        // A spring shares its correction F out as F mB / (mA + mB) and
        // F mA / (mA + mB): with masses of 0 or more each share lies between
        // 0 and F, and F is at most half the stretch.  A negative mass makes
        // the shares larger than F and of opposite signs, as large as the
        // pair's sum is near 0.
        if (p.mass < 0) {
            return reject("%s: point %d: negative mass", fileName, i);
        }
        p.vx = 0.0f;
        p.vy = 0.0f;
        p.vz = 0.0f;
        std::printf("\n%d: %f, %f, %f", i, static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z));
    }

    for (int16_t i = 0; i < e.numSprings; ++i) {
        Spring& s = e.springs[i];
        const Field ends[] = {integerField(s.p0), integerField(s.p1)};
        const Field stiffness[] = {realField(s.stiffness)};
        if (!read(ends, 2) || !read(stiffness, 1) || !index("spring", i, s.p0, e.numPoints) ||
            !index("spring", i, s.p1, e.numPoints)) {
            return false;
        }
        const MassPoint& a = e.points[s.p0];
        const MassPoint& b = e.points[s.p1];
        // The solver shares each spring's force out by mA / (mA + mB).
        if (!(static_cast<Extended>(a.mass) + b.mass > 0)) {
            return reject("%s: spring %d: points %d and %d have no mass between them", fileName, i, s.p0, s.p1);
        }
        if (!std::isfinite(s.stiffness)) {
            return reject("%s: spring %d: stiffness out of range", fileName, i);
        }
        // F = stretch * stiffness / 2, held to at most half the stretch: any
        // stiffness of 0 or more closes the spring by no more than half its
        // error, however large.  A negative one pushes a stretched spring
        // further apart, by |stiffness| times half the stretch, unheld.
        if (s.stiffness < 0) {
            return reject("%s: spring %d: negative stiffness", fileName, i);
        }
        const float dx = static_cast<float>(static_cast<Extended>(a.x) - b.x);
        const float dy = static_cast<float>(static_cast<Extended>(a.y) - b.y);
        const float dz = static_cast<float>(static_cast<Extended>(a.z) - b.z);
        s.restLength = vectorLength(dx, dy, dz);
        std::printf("\n%d: %d, %d, %f, %f", i, s.p0, s.p1, static_cast<double>(s.restLength),
                    static_cast<double>(s.stiffness));
    }

    // How many times each point is a corner of a face so far.
    std::unique_ptr<int[]> cornerCount;
    if (windBlown && e.numFaces > 0 && e.numPoints > 0) {
        cornerCount.reset(new (std::nothrow) int[static_cast<size_t>(e.numPoints)]());
        if (cornerCount == nullptr) {
            return reject("%s: not enough memory for the body", fileName);
        }
    }
    for (int16_t i = 0; i < e.numFaces; ++i) {
        Face& f = e.faces[i];
        const Field corners[] = {integerField(f.p0), integerField(f.p1), integerField(f.p2)};
        if (!read(corners, 3)) {
            return false;
        }
        for (const int16_t corner : {f.p0, f.p1, f.p2}) {
            if (!index("face", i, corner, e.numPoints)) {
                return false;
            }
            if (!windBlown) {
                continue;
            }
            // The wind divides its push by each corner's mass.
            const float mass = e.points[corner].mass;
            if (!(mass > 0)) {
                return reject("%s: face %d: point %d has no mass for the wind to push", fileName, i, corner);
            }
            // Each face adds g / m to each of its corners, g holding the drag
            // WIND_DRAG c u, 0 <= c <= 1, u the first corner's velocity.  On
            // a corner of n faces the drags add up to at most
            // n |WIND_DRAG| |u| / m: with m >= n WIND_MASS_PER_FACE, at most
            // the fastest of those first corners, so a corner that is the
            // first of its faces is slowed at most to a stop, never thrown
            // back faster.  The push adds up to at most n WIND_PUSH_LIMIT / m,
            // within KICK_LIMIT (see world.h).
            const int n = ++cornerCount[static_cast<size_t>(corner)];
            if (static_cast<double>(mass) < n * WIND_MASS_PER_FACE) {
                return reject("%s: face %d: point %d has too little mass for the wind on %d %s", fileName, i,
                              corner, n, n == 1 ? "face" : "faces");
            }
        }
    }

    computeTotalMass(slot);
    if (e.numPoints > 0 && !(e.totalMass > 0)) {
        // Collisions share their shift out by the two total masses.
        return reject("%s: the body has no total mass", fileName);
    }
    // The sum, rounded to float, is infinite when the masses are too large
    // together.  And a collision works out q = COLLISION_GAIN (D - R) / (Mi + Mj)
    // and stores it as a float before sharing it out: with |D - R| <=
    // max(R, 1) <= 2 RADIUS_LIMIT, q fits while each total mass is at least
    // RADIUS_LIMIT / FLT_MAX.
    if (e.numPoints > 0 && !(std::isfinite(e.totalMass) && static_cast<double>(e.totalMass) >= MIN_TOTAL_MASS)) {
        return reject("%s: the body's total mass is out of range", fileName);
    }
    body = nullptr;
    std::fclose(file);
    file = nullptr;
    return true;
}

}  // namespace

LoadResult loadEntity(int16_t slot, const char* fileName) {
    BodyLoad load{fileName, nullptr, nullptr, LoadResult{}};
    if (Entity* e = slotEntity(slot)) {
        load.readBody(slot, *e);
    }
    return load.result;
}
