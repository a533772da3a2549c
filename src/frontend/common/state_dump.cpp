/*
 * Walks the entity table and prints a line per mass point, then the camera, into one string that
 * writeStateDump passes to writeWholeFile. Hexadecimal floats are not rounded, so a difference in
 * a value's lowest bit shows up when two dumps are compared.
 */
#include "frontend/common/state_dump.h"

#include <cstdio>

#include "util/safe_file.h"
#include "sim/entity.h"

namespace common {

std::string formatStateDump(const CameraPosition& camera) {
    std::string out;
    // Room to spare: six %a doubles of at most 24 characters and four ints of at most 11, with
    // separators, stay under 200.
    char line[320];
    for (int16_t slot = 0; slot < MAX_ENTITIES; ++slot) {
        const Entity& e = entityTable[slot];
        if (e.numPoints <= 0 || e.points == nullptr) {
            continue;
        }
        for (int16_t i = 0; i < e.numPoints; ++i) {
            const MassPoint& p = e.points[i];
            std::snprintf(line, sizeof line, "%d %d %a %a %a %a %a %a %d %d\n", slot, i, static_cast<double>(p.x),
                          static_cast<double>(p.y), static_cast<double>(p.z), static_cast<double>(p.vx),
                          static_cast<double>(p.vy), static_cast<double>(p.vz), p.screenX, p.screenY);
            out += line;
        }
    }
    std::snprintf(line, sizeof line, "camera %a %a %a\n", static_cast<double>(camera.camX),
                  static_cast<double>(camera.camY), static_cast<double>(camera.camZ));
    out += line;
    return out;
}

bool writeStateDump(const std::string& path, const CameraPosition& camera, std::string& error) {
    return writeWholeFile(path, formatStateDump(camera), error);
}

}  // namespace common
