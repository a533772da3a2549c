// The body file reader, and frames of the body it accepted: an accepted body
// must stay finite, in an ordinary world and in two at the loader's bounds.
#include <cmath>
#include <cstdio>

#include "display/camera.h"
#include "display/graphics.h"
#include "display/wireframe.h"
#include "fuzz_host.h"
#include "sim/body_file.h"
#include "sim/entity.h"
#include "sim/step_bodies.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/random.h"

namespace {

constexpr int FRAMES_EACH_WORLD = 60;

void freeSlot(Entity& e) {
    delete[] e.points;
    delete[] e.springs;
    delete[] e.faces;
    e = Entity{};
}

// A world between this floor and ceiling with every other value at its
// bound (the wind along (1, 0.5, 0)), through the world loader, which must
// take it.
World boundWorld(float floorZ, float ceilingZ) {
    World bounds{};
    bounds.floorZ = floorZ;
    bounds.ceilingZ = ceilingZ;
    const uint8_t nothing = 0;
    const std::string path = fuzzInputFile(&nothing, 0, ".bound.dat");
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        __builtin_trap();
    }
    std::fprintf(f, "%.9g %.9g %.9g\n%.9g %.9g\n%.9g 1 0.5 0\n", -gravityLimit(bounds) * (1 - 1e-6),
                 restitutionLimit(bounds) * (1 - 1e-6), FRICTION_MAX, static_cast<double>(floorZ),
                 static_cast<double>(ceilingZ), (WIND_PUSH_LIMIT / 1.25 - GUST_LIMIT) * (1 - 1e-6));
    std::fclose(f);
    WorldParams = World{};
    if (!loadWorld(path.c_str()).ok) {
        __builtin_trap();
    }
    std::remove(path.c_str());
    return WorldParams;
}

// The driver's frame without the mouse and the camera: the gust, then each
// body's step and its collisions; every point must stay finite.
void runFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        randomGust();
        stepBodies();
        for (int16_t slot = 0; slot < MAX_ENTITIES; ++slot) {
            for (const MassPoint& p : activePoints(slot)) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.vx) ||
                    !std::isfinite(p.vy) || !std::isfinite(p.vz)) {
                    __builtin_trap();
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    if (backBuffer == nullptr) {
        allocBackBuffer();
    }
    // Floor and ceiling hold the heights in the first, not in the second.
    static const World heldAtTheBounds = boundWorld(-50.0f, 300.0f);
    static const World wideAtTheBounds = boundWorld(-50.0f, 20000.0f);
    WorldParams = World{0.05f, 0.5f, 0.9f, -50.0f, 300.0f, 0.1f, 1.0f, 0.5f, 0.0f};
    gust = 0.0f;
    seedRandom(1);
    const CameraPosition camera{0.0f, -200.0f, 20.0f};
    const std::string path = fuzzInputFile(data, size, ".ent");
    Entity& e = entityTable[0];
    // The body twice, placed as the demo places its two, so that it also
    // meets itself.
    if (loadEntity(0, path.c_str()).ok && loadEntity(1, path.c_str()).ok) {
        // An accepted body refers only to points it has.
        for (int i = 0; i < e.numSprings; ++i) {
            if (e.springs[i].p0 < 0 || e.springs[i].p0 >= e.numPoints || e.springs[i].p1 < 0 ||
                e.springs[i].p1 >= e.numPoints) {
                __builtin_trap();
            }
        }
        for (int i = 0; i < e.numFaces; ++i) {
            for (int16_t p : {e.faces[i].p0, e.faces[i].p1, e.faces[i].p2}) {
                if (p < 0 || p >= e.numPoints) {
                    __builtin_trap();
                }
            }
        }
        translateEntity(0, 0.0f, 256.0f, 50.0f);
        translateEntity(1, -100.0f, 256.0f, -55.0f);
        renderWireframe(camera);
        runFrames(FRAMES_EACH_WORLD);
        WorldParams = heldAtTheBounds;
        runFrames(FRAMES_EACH_WORLD);
        WorldParams = wideAtTheBounds;
        runFrames(FRAMES_EACH_WORLD);
        renderWireframe(camera);
    }
    freeSlot(e);
    freeSlot(entityTable[1]);
    return 0;
}
