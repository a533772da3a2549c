// The long run: a million headless frames of the demo under a seeded random
// stream of mouse sweeps and camera keys.  Every 1,000 frames each point of
// every body must be finite and lie between floor and ceiling.  Prints the
// peak resident memory after 10,000 frames and at the end, so that growth
// with the number of frames shows.
//
//   soak_run [FRAMES [SEED]]      (run from anywhere; reads the demo's data/)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/headless/headless_host.h"
#include "frontend/session/session.h"
#include "input/keyboard.h"
#include "sim/entity.h"
#include "sim/world.h"
#include "util/random.h"

namespace {

long peakResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return -1;
    }
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
        }
    }
    std::fclose(f);
    return kb;
}

// Its own generator, apart from the program's, so the input stream does not
// change the program's gusts.
uint32_t inputState = 1;
int nextInput(int range) {
    inputState = inputState * 1103515245u + 12345u;
    return static_cast<int>((inputState >> 16) % static_cast<uint32_t>(range));
}

bool sound(long frame) {
    for (int slot = 0; slot < MAX_ENTITIES; ++slot) {
        const Entity& e = entityTable[slot];
        for (int i = 0; i < e.numPoints; ++i) {
            const MassPoint& p = e.points[i];
            const float values[] = {p.x, p.y, p.z, p.vx, p.vy, p.vz};
            for (float v : values) {
                if (!std::isfinite(v)) {
                    std::fprintf(stderr, "\nframe %ld: slot %d point %d is not finite\n", frame, slot, i);
                    return false;
                }
            }
            if (p.z < WorldParams.floorZ || p.z > WorldParams.ceilingZ) {
                std::fprintf(stderr, "\nframe %ld: slot %d point %d at height %g, outside %g..%g\n", frame, slot, i,
                             static_cast<double>(p.z), static_cast<double>(WorldParams.floorZ),
                             static_cast<double>(WorldParams.ceilingZ));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    inputState = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    if (chdir(SOFTBODY_SOURCE_DIR "/data") != 0) {
        std::perror("data directory");
        return 2;
    }
    // The program's own frame loop, the one every run goes through; the
    // stream below is fed to the machine before each of its steps.
    session::Config config;
    config.startTicksKnown = true;
    config.startTicks = static_cast<uint32_t>(nextInput(32768));
    session::Session run;
    std::string error;
    if (!session::open(run, config, session::HEADLESS_HOST, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    session::start(run);

    const uint8_t cameraKeys[] = {KEY_UP, KEY_DOWN, KEY_KP_PLUS, KEY_KP_MINUS};
    int sweepFrames = 0, sweepDx = 0, sweepDy = 0;
    int keyFrames = 0, key = -1;
    for (long f = 0; f < frames; ++f) {
        // A sweep of the hand lasts a few frames; then a rest.
        if (sweepFrames == 0) {
            sweepFrames = 1 + nextInput(60);
            const bool rest = nextInput(3) == 0;
            sweepDx = rest ? 0 : nextInput(41) - 20;
            sweepDy = rest ? 0 : nextInput(41) - 20;
        }
        --sweepFrames;
        if (sweepDx != 0 || sweepDy != 0) {
            headless::moveMouse(sweepDx, sweepDy);
        }
        if (keyFrames == 0) {
            if (key >= 0) {
                headless::releaseKey(static_cast<uint8_t>(key), nextInput(2) == 0);
                key = -1;
            }
            keyFrames = 1 + nextInput(200);
            if (nextInput(4) == 0) {
                key = cameraKeys[nextInput(4)];
                headless::pressKey(static_cast<uint8_t>(key), nextInput(2) == 0);
            }
        }
        --keyFrames;
        if (!session::step(run)) {
            std::fprintf(stderr, "\nEsc went down at frame %ld without being pressed\n", f);
            return 1;
        }
        if ((f + 1) % 1000 == 0 && !sound(f)) {
            return 1;
        }
        if (f + 1 == 10000) {
            std::fprintf(stderr, "\nafter 10000 frames: peak resident %ld kB\n", peakResidentKb());
        }
    }
    session::finish(run);
    std::fprintf(stderr, "\nafter %ld frames: peak resident %ld kB\n", frames, peakResidentKb());
    std::printf("\nsoak: %ld frames sound\n", frames);
    return 0;
}
