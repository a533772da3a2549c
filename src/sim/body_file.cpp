#include "sim/body_file.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "driver/demo.h"
#include "sim/entity.h"
#include "sim/number_reader.h"
#include "util/extended.h"

namespace {

const char* const READ_ERROR = "Error reading file";

// The slot being filled: a body turned away is left inactive, so nothing
// steps, draws or dumps it if the end of the program is put off.
Entity* bodyBeingLoaded = nullptr;

// fatalMessage with a message formatted in place.
[[noreturn]] void rejectBody(std::FILE* file, const char* format, ...) {
    static char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (file != nullptr) {
        std::fclose(file);
    }
    if (bodyBeingLoaded != nullptr) {
        bodyBeingLoaded->numPoints = 0;
        bodyBeingLoaded = nullptr;
    }
    fatalMessage(message);
}

bool validIndex(int16_t index, int16_t numPoints) { return index >= 0 && index < numPoints; }

void checkIndex(std::FILE* file, const char* fileName, const char* record, int index, int16_t point,
                int16_t numPoints) {
    if (!validIndex(point, numPoints)) {
        if (numPoints > 0) {
            rejectBody(file, "%s: %s %d: point %d outside 0-%d", fileName, record, index, point,
                       numPoints - 1);
        }
        rejectBody(file, "%s: %s %d: point %d, but the body has no points", fileName, record, index,
                   point);
    }
}

void checkCount(std::FILE* file, const char* fileName, const char* what, int16_t count) {
    if (count < 0) {
        rejectBody(file, "%s: header: negative %s count %d", fileName, what, count);
    }
}

}  // namespace

void loadEntity(int16_t slot, const char* fileName) {
    if (slot < 0 || slot >= MAX_ENTITIES) {
        return;
    }
    Entity& e = entityTable[slot];
    bodyBeingLoaded = nullptr;
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        rejectBody(nullptr, "couldn't open %s", fileName);
    }

    bodyBeingLoaded = &e;
    // Header; its result is not examined, so whatever cannot be read keeps
    // the value it had.
    const Field header[] = {integerField(e.numPoints), integerField(e.numSprings),
                            integerField(e.numFaces),  realField(e.radius),
                            integerField(e.flags),     integerField(e.spare)};
    readFields(file, header, 6);
    checkCount(file, fileName, "point", e.numPoints);
    checkCount(file, fileName, "spring", e.numSprings);
    checkCount(file, fileName, "face", e.numFaces);
    if (!std::isfinite(e.radius)) {
        rejectBody(file, "%s: header: radius out of range", fileName);
    }

    allocEntityArrays(slot);
    if ((e.numPoints > 0 && e.points == nullptr) || (e.numSprings > 0 && e.springs == nullptr) ||
        (e.numFaces > 0 && e.faces == nullptr)) {
        rejectBody(file, "%s: not enough memory for the body", fileName);
    }

    for (int16_t i = 0; i < e.numPoints; ++i) {
        MassPoint& p = e.points[i];
        const Field point[] = {realField(p.x), realField(p.y), realField(p.z), realField(p.mass)};
        if (readFields(file, point, 4) == READ_END) {
            rejectBody(file, "%s", READ_ERROR);
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.mass)) {
            rejectBody(file, "%s: point %d: value out of range", fileName, i);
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
        if (readFields(file, ends, 2) == READ_END) {
            rejectBody(file, "%s", READ_ERROR);
        }
        const Field stiffness[] = {realField(s.stiffness)};
        if (readFields(file, stiffness, 1) == READ_END) {
            rejectBody(file, "%s", READ_ERROR);
        }
        checkIndex(file, fileName, "spring", i, s.p0, e.numPoints);
        checkIndex(file, fileName, "spring", i, s.p1, e.numPoints);
        const MassPoint& a = e.points[s.p0];
        const MassPoint& b = e.points[s.p1];
        // The solver shares each spring's force out by mA / (mA + mB).
        if (!(static_cast<Extended>(a.mass) + b.mass > 0)) {
            rejectBody(file, "%s: spring %d: points %d and %d have no mass between them", fileName, i,
                       s.p0, s.p1);
        }
        if (!std::isfinite(s.stiffness)) {
            rejectBody(file, "%s: spring %d: stiffness out of range", fileName, i);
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
        if (readFields(file, corners, 3) == READ_END) {
            rejectBody(file, "%s", READ_ERROR);
        }
        for (const int16_t corner : {f.p0, f.p1, f.p2}) {
            checkIndex(file, fileName, "face", i, corner, e.numPoints);
            // The wind divides its push by each corner's mass.
            if (windBlown && !(e.points[corner].mass > 0)) {
                rejectBody(file, "%s: face %d: point %d has no mass for the wind to push", fileName, i,
                           corner);
            }
        }
    }

    computeTotalMass(slot);
    if (e.numPoints > 0 && !(e.totalMass > 0)) {
        // Collisions share their shift out by the two total masses.
        rejectBody(file, "%s: the body has no total mass", fileName);
    }
    bodyBeingLoaded = nullptr;
    std::fclose(file);
}
