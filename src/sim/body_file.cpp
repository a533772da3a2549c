#include "sim/body_file.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "sim/entity.h"
#include "sim/number_reader.h"
#include "util/extended.h"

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

    // Every record read up to its first value, or the read error.
    bool read(const Field* fields, int n) { return readFields(file, fields, n) != READ_END || reject("%s", READ_ERROR); }

    bool readBody(int16_t slot, Entity& e);
};

bool BodyLoad::readBody(int16_t slot, Entity& e) {
    file = std::fopen(fileName, "r");
    if (file == nullptr) {
        return reject("couldn't open %s", fileName);
    }

    body = &e;
    // Header; its result is not examined, so whatever cannot be read keeps
    // the value it had.
    const Field header[] = {integerField(e.numPoints), integerField(e.numSprings),
                            integerField(e.numFaces),  realField(e.radius),
                            integerField(e.flags),     integerField(e.spare)};
    readFields(file, header, 6);
    if (!count("point", e.numPoints) || !count("spring", e.numSprings) || !count("face", e.numFaces)) {
        return false;
    }
    if (!std::isfinite(e.radius)) {
        return reject("%s: header: radius out of range", fileName);
    }

    allocEntityArrays(slot);
    if ((e.numPoints > 0 && e.points == nullptr) || (e.numSprings > 0 && e.springs == nullptr) ||
        (e.numFaces > 0 && e.faces == nullptr)) {
        return reject("%s: not enough memory for the body", fileName);
    }

    for (int16_t i = 0; i < e.numPoints; ++i) {
        MassPoint& p = e.points[i];
        const Field point[] = {realField(p.x), realField(p.y), realField(p.z), realField(p.mass)};
        if (!read(point, 4)) {
            return false;
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.mass)) {
            return reject("%s: point %d: value out of range", fileName, i);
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
        const float dx = static_cast<float>(static_cast<Extended>(a.x) - b.x);
        const float dy = static_cast<float>(static_cast<Extended>(a.y) - b.y);
        const float dz = static_cast<float>(static_cast<Extended>(a.z) - b.z);
        s.restLength = vectorLength(dx, dy, dz);
        std::printf("\n%d: %d, %d, %f, %f", i, s.p0, s.p1, static_cast<double>(s.restLength),
                    static_cast<double>(s.stiffness));
    }

    const bool windBlown = (e.flags & 1) != 0;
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
            // The wind divides its push by each corner's mass.
            if (windBlown && !(e.points[corner].mass > 0)) {
                return reject("%s: face %d: point %d has no mass for the wind to push", fileName, i, corner);
            }
        }
    }

    computeTotalMass(slot);
    if (e.numPoints > 0 && !(e.totalMass > 0)) {
        // Collisions share their shift out by the two total masses.
        return reject("%s: the body has no total mass", fileName);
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
