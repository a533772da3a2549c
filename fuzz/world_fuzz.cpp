// The world file reader, and frames of two bodies in the world it accepted:
// an accepted world must keep them finite, and one turned away must leave
// the world as it was.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_host.h"
#include "sim/body_file.h"
#include "sim/collision.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/random.h"

namespace {

constexpr int FRAMES = 200;

// The demo's cube: eight corners joined by all 28 springs.
std::string cubeText() {
    std::string text = "8 28 0 36 0 0\n";
    for (int i = 0; i < 8; ++i) {
        text += std::to_string(i & 4 ? 20 : -20) + " " + std::to_string(i & 2 ? 20 : -20) + " " +
                std::to_string(i & 1 ? 20 : -20) + " 1\n";
    }
    for (int a = 0; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
            text += std::to_string(a) + " " + std::to_string(b) + " 1\n";
        }
    }
    return text;
}

// A flag in the wind: a 4 x 3 cloth of light points, its first column tied
// to a heavy foot and a pole top, two faces a cell.
std::string flagText() {
    const int columns = 4;
    const int rows = 3;
    std::string points = "0 0 0 2000\n0 0 100 6\n";
    std::string springs;
    std::string faces;
    int numSprings = 0;
    int numFaces = 0;
    const auto at = [](int c, int r) { return 2 + r * columns + c; };
    const auto spring = [&](int a, int b) {
        springs += std::to_string(a) + " " + std::to_string(b) + " 1\n";
        ++numSprings;
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            points += std::to_string(3 + 10 * c) + " 0 " + std::to_string(100 - 10 * r) + " 0.4\n";
            if (c == 0) {
                spring(0, at(c, r));
                spring(1, at(c, r));
            }
            if (c + 1 < columns) {
                spring(at(c, r), at(c + 1, r));
            }
            if (r + 1 < rows) {
                spring(at(c, r), at(c, r + 1));
            }
            if (c + 1 < columns && r + 1 < rows) {
                spring(at(c, r), at(c + 1, r + 1));
                faces += std::to_string(at(c, r)) + " " + std::to_string(at(c + 1, r)) + " " +
                         std::to_string(at(c, r + 1)) + "\n";
                faces += std::to_string(at(c + 1, r)) + " " + std::to_string(at(c + 1, r + 1)) + " " +
                         std::to_string(at(c, r + 1)) + "\n";
                numFaces += 2;
            }
        }
    }
    spring(0, 1);
    return std::to_string(2 + rows * columns) + " " + std::to_string(numSprings) + " " + std::to_string(numFaces) +
           " 45 1 0\n" + points + springs + faces;
}

void loadOrTrap(int16_t slot, const std::string& text, const char* suffix) {
    const std::string path = fuzzInputFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), suffix);
    if (!loadEntity(slot, path.c_str()).ok) {
        __builtin_trap();
    }
    std::remove(path.c_str());
}

void freeSlot(Entity& e) {
    delete[] e.points;
    delete[] e.springs;
    delete[] e.faces;
    e = Entity{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    static const std::string cube = cubeText();
    static const std::string flag = flagText();
    const std::string path = fuzzInputFile(data, size, ".dat");
    const World before{0.01f, 0.25f, 0.5f, -10.0f, 10.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    WorldParams = before;
    const LoadResult result = loadWorld(path.c_str());
    if (!result.ok) {
        // Turned away with a message, and nothing of the file kept.
        if (result.message[0] == '\0' || std::memcmp(&WorldParams, &before, sizeof before) != 0) {
            __builtin_trap();
        }
        return 0;
    }

    // The two bodies close enough to meet, from rest, in the same gusts
    // every time.
    loadOrTrap(0, cube, ".cube.ent");
    loadOrTrap(1, flag, ".flag.ent");
    translateEntity(0, 0.0f, 0.0f, 50.0f);
    translateEntity(1, -40.0f, 0.0f, -30.0f);
    gust = 0.0f;
    seedRandom(1);
    // The driver's frame without the mouse and the camera: the gust, then
    // each body's step and its collisions; every point must stay finite.
    for (int frame = 0; frame < FRAMES; ++frame) {
        randomGust();
        for (int16_t i = 0; i < 2; ++i) {
            stepEntity(i);
            collideEntities(i, static_cast<int16_t>(1 - i));
        }
        for (int16_t slot = 0; slot < 2; ++slot) {
            for (const MassPoint& p : activePoints(slot)) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.vx) ||
                    !std::isfinite(p.vy) || !std::isfinite(p.vz)) {
                    __builtin_trap();
                }
            }
        }
    }
    freeSlot(entityTable[0]);
    freeSlot(entityTable[1]);
    return 0;
}
