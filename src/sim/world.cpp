#include "sim/world.h"

#include <cstdio>

#include "sim/number_reader.h"

World WorldParams;

LoadResult loadWorld(const char* fileName) {
    LoadResult result;
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        result.ok = false;
        std::snprintf(result.message, sizeof result.message, "couldn't open %s", fileName);
        return result;
    }
    World& w = WorldParams;
    const Field bounce[] = {realField(w.gravity), realField(w.restitution), realField(w.floorFriction)};
    const Field limits[] = {realField(w.floorZ), realField(w.ceilingZ)};
    const Field wind[] = {realField(w.windStrength), realField(w.windDirX), realField(w.windDirY),
                          realField(w.windDirZ)};
    readFields(file, bounce, 3);
    readFields(file, limits, 2);
    readFields(file, wind, 4);
    std::fclose(file);
    return result;
}
