#include "sim/world.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "sim/number_reader.h"
#include "util/input_file.h"

World WorldParams;

namespace {

// Whether the floor and ceiling hold every height within KICK_LIMIT of every
// other at the end of each pass.
bool heightsHeld(const World& w) {
    return w.ceilingZ < w.floorZ || static_cast<double>(w.ceilingZ) - static_cast<double>(w.floorZ) <= KICK_LIMIT;
}

}  // namespace

double gravityLimit(const World& w) { return heightsHeld(w) ? HELD_SPEED_LIMIT : KICK_LIMIT; }

double restitutionLimit(const World& w) {
    // With the ceiling below the floor a point above the ceiling is put on
    // it and then, being below the floor, on the floor: two contacts in one
    // pass, vz multiplied by restitution^2.  Otherwise at most one.
    const double gain = (heightsHeld(w) ? HELD_SPEED_LIMIT : KICK_LIMIT) / MAX_POINT_SPEED;
    return w.ceilingZ < w.floorZ ? std::sqrt(gain) : gain;
}

namespace {

// The checks of one world as read, in the order of the file.
struct WorldCheck {
    const char* fileName;
    LoadResult& result;

    // Records the fault; always false, so a check can end with
    // `return refuse(...)`.
    bool refuse(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const int n = std::snprintf(result.message, sizeof result.message, "%s: ", fileName);
        if (n >= 0 && static_cast<size_t>(n) < sizeof result.message) {
            std::vsnprintf(result.message + n, sizeof result.message - static_cast<size_t>(n), format, args);
        }
        va_end(args);
        result.ok = false;
        return false;
    }

    bool finite(const char* name, float value) {
        return std::isfinite(value) || refuse("%s: not a finite value", name);
    }

    // |value| <= limit in a world whose floor and ceiling give that limit.
    bool within(const char* name, float value, double limit, const World& w) {
        const double v = static_cast<double>(value);
        if (v >= -limit && v <= limit) {
            return true;
        }
        if (w.ceilingZ < w.floorZ) {
            return refuse("%s: %g outside %g to %g with the ceiling below the floor", name, v, -limit, limit);
        }
        if (!heightsHeld(w)) {
            return refuse("%s: %g outside %g to %g with floor and ceiling %g apart", name, v, -limit, limit,
                          static_cast<double>(w.ceilingZ) - static_cast<double>(w.floorZ));
        }
        return refuse("%s: %g outside %g to %g", name, v, -limit, limit);
    }

    bool check(const World& w);
};

bool WorldCheck::check(const World& w) {
    if (!finite("gravity", w.gravity) || !finite("restitution", w.restitution) ||
        !finite("floor friction", w.floorFriction) || !finite("floor", w.floorZ) || !finite("ceiling", w.ceilingZ) ||
        !finite("wind strength", w.windStrength) || !finite("wind direction", w.windDirX) ||
        !finite("wind direction", w.windDirY) || !finite("wind direction", w.windDirZ)) {
        return false;
    }
    // The floor and the ceiling are only compared with heights and copied
    // into them, so any finite pair will do, in either order.

    // v += gravity once a frame, after the cap, and vz = -(vz * restitution)
    // at each contact, after the cap: a pass ends with |vz| <=
    // MAX_POINT_SPEED |restitution|^contacts + |gravity|.  Above 1 a bounce
    // adds energy, but the next pass caps it again, so the gain never
    // compounds; a negative restitution keeps the point moving into the plane
    // it met, where the next pass holds it again; only the size matters.
    //
    // Where the heights are held (see world.h) that speed only has to stay a
    // float.  The next pass adds to it before the cap: the wind's drag, which
    // gives each corner of n faces at most n |WIND_DRAG| / m <= 1 times the
    // speed of each face's first corner, so that over the F <= 2^15 faces of
    // a body no speed grows past (F + 1) times the largest before, pushes
    // included; and pushes of at most KICK_LIMIT from the wind and a
    // collision.  2^15 (2 HELD_SPEED_LIMIT + 2 KICK_LIMIT) < FLT_MAX.
    //
    // In a higher band a point sent up or down faster than its neighbours
    // stretches the body by as much: KICK_LIMIT.
    if (!within("gravity", w.gravity, gravityLimit(w), w) ||
        !within("restitution", w.restitution, restitutionLimit(w), w)) {
        return false;
    }

    // v *= friction for vx and vy at a floor contact, once a pass, after the
    // cap: |v| <= MAX_POINT_SPEED |friction| when the pass ends, and nothing
    // holds the body's width.  Above 1 the floor speeds a point up, but the
    // next pass caps it again, so the gain never compounds.  Below 0 it
    // reverses the motion at each contact, the velocity half of every spring
    // correction with it; down to -1 that never grows a speed, but below -1 a
    // body resting on the floor is shaken harder each pass by its own springs
    // (the reversed corrections come back larger) and flies apart.
    const double friction = static_cast<double>(w.floorFriction);
    if (!(friction >= FRICTION_MIN && friction <= FRICTION_MAX)) {
        return refuse("floor friction: %g outside %g to %g", friction, FRICTION_MIN, FRICTION_MAX);
    }

    // A face pushes with s W, s = |n . W| (strength + gust) and n a unit
    // vector, so |s W| <= |W|^2 (|strength| + GUST_LIMIT): the direction's
    // length enters twice.  Each corner takes the push over its own mass, once
    // for each face it is a corner of, and the body loader holds every corner
    // to at least WIND_MASS_PER_FACE = -WIND_DRAG of mass a face (see
    // body_file.h): so one frame's wind adds at most
    // WIND_PUSH_LIMIT / -WIND_DRAG = KICK_LIMIT to any corner's speed.
    const double x = static_cast<double>(w.windDirX);
    const double y = static_cast<double>(w.windDirY);
    const double z = static_cast<double>(w.windDirZ);
    const double lengthSquared = x * x + y * y + z * z;
    const double push = lengthSquared * (std::fabs(static_cast<double>(w.windStrength)) + GUST_LIMIT);
    if (!(push <= WIND_PUSH_LIMIT)) {
        return refuse("wind strength: %g too strong for a direction of length %g",
                      static_cast<double>(w.windStrength), std::sqrt(lengthSquared));
    }
    return true;
}

}  // namespace

LoadResult loadWorld(const char* fileName) {
    LoadResult result;
    // Only a regular file is read, as the body loader reads them.
    InputCheck input;
    std::FILE* file = openInputFile(fileName, input);
    if (file == nullptr) {
        result.ok = false;
        std::snprintf(result.message, sizeof result.message,
                      input.fault == InputFault::NotRegular ? "couldn't read %s: not a regular file"
                                                            : "couldn't open %s",
                      fileName);
        return result;
    }
    // Read into a copy, so that what cannot be read keeps what the world
    // held, and a world turned away never reaches the simulation.
    World w = WorldParams;
    const Field bounce[] = {realField(w.gravity), realField(w.restitution), realField(w.floorFriction)};
    const Field limits[] = {realField(w.floorZ), realField(w.ceilingZ)};
    const Field wind[] = {realField(w.windStrength), realField(w.windDirX), realField(w.windDirY),
                          realField(w.windDirZ)};
    // The reads' counts are not examined (what cannot be read keeps its
    // value), but a number too long to mean anything turns the file away.
    const bool tooLong = readFields(file, bounce, 3) == READ_TOO_LONG || readFields(file, limits, 2) == READ_TOO_LONG ||
                         readFields(file, wind, 4) == READ_TOO_LONG;
    std::fclose(file);
    WorldCheck check{fileName, result};
    if (tooLong) {
        check.refuse("%s", NUMBER_TOO_LONG);
    } else if (check.check(w)) {
        WorldParams = w;
    }
    return result;
}
