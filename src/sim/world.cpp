#include "sim/world.h"

#include <cstdio>

#include "driver/demo.h"
#include "sim/number_reader.h"

World WorldParams;

void loadWorld(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        static char message[160];
        std::snprintf(message, sizeof message, "couldn't open %s", fileName);
        fatalMessage(message);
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
}
