// The body file reader, and a few frames of the body it accepted.
#include "display/graphics.h"
#include "display/wireframe.h"
#include "display/camera.h"
#include "fuzz_host.h"
#include "sim/body_file.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/world.h"

namespace {

void freeSlot(Entity& e) {
    delete[] e.points;
    delete[] e.springs;
    delete[] e.faces;
    e = Entity{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    if (backBuffer == nullptr) {
        allocBackBuffer();
    }
    WorldParams = World{0.05f, 0.5f, 0.9f, -50.0f, 300.0f, 0.1f, 1.0f, 0.5f, 0.0f};
    const CameraPosition camera{0.0f, -200.0f, 20.0f};
    const std::string path = fuzzInputFile(data, size, ".ent");
    Entity& e = entityTable[0];
    if (loadEntity(0, path.c_str()).ok) {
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
        for (int frame = 0; frame < 3; ++frame) {
            stepEntity(0);
            renderWireframe(camera);
        }
    }
    freeSlot(e);
    return 0;
}
