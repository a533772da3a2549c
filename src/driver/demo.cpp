#include "driver/demo.h"

#include <cstdio>

#include "display/graphics.h"
#include "display/wireframe.h"
#include "driver/camera.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/ticks.h"
#include "palette/palette.h"
#include "platform/pc.h"
#include "sim/body_file.h"
#include "sim/entity.h"
#include "sim/step_bodies.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "sprites/trig.h"
#include "util/extended.h"
#include "util/random.h"

CameraPosition Camera = {0.0f, 0.0f, 0.0f};

namespace {

// Where the two bodies are placed after loading, as (x, y, z) offsets.
constexpr float CUBE_START[3] = {0.0f, 256.0f, 50.0f};
constexpr float FLAGPOLE_START[3] = {-100.0f, 256.0f, -55.0f};

constexpr double PUSH_SCALE = 0.0087;       // mickeys to push
constexpr double CAMERA_STEP = 2.0;         // per frame while a camera key is held
constexpr double FOLLOW_RATE = 0.05;        // of the remaining distance, across and in depth
constexpr double FOLLOW_DISTANCE = 240.0;   // target behind the cube
constexpr double FOLLOW_HEIGHT = 20.0;      // target above the cube
constexpr double FOLLOW_RATE_Z = 0.025;     // of the remaining height
constexpr double TICKS_PER_SECOND = 18.2;
// The frame rate multiplies by the reciprocal, held as this double.
constexpr double SECONDS_PER_TICK = 0.054945054945054944;
static_assert(SECONDS_PER_TICK == 1.0 / TICKS_PER_SECOND);

uint32_t frameCount = 0;
uint16_t startTicks = 0;
int16_t mouseFirst = 0;   // horizontal value
int16_t mouseSecond = 0;  // vertical value
int16_t mouseThird = 0;   // buttons, written by the driver and never read

void followCube() {
    const Entity& cube = entityTable[0];
    Camera.camX = static_cast<float>(Camera.camX + (static_cast<Extended>(cube.centroidX) - Camera.camX) * FOLLOW_RATE);
    Camera.camY = static_cast<float>(
        Camera.camY + ((static_cast<Extended>(cube.centroidY) - FOLLOW_DISTANCE) - Camera.camY) * FOLLOW_RATE);
    Camera.camZ = static_cast<float>(
        Camera.camZ + ((static_cast<Extended>(cube.centroidZ) - Camera.camZ) + FOLLOW_HEIGHT) * FOLLOW_RATE_Z);
}

void cameraKeys() {
    // Each key on its own, so opposite keys held together cancel.
    if (keyDown[KEY_UP] != 0) {
        Camera.camY = static_cast<float>(Camera.camY - CAMERA_STEP);
    }
    if (keyDown[KEY_DOWN] != 0) {
        Camera.camY = static_cast<float>(Camera.camY + CAMERA_STEP);
    }
    if (keyDown[KEY_KP_PLUS] != 0) {
        Camera.camZ = static_cast<float>(Camera.camZ + CAMERA_STEP);
    }
    if (keyDown[KEY_KP_MINUS] != 0) {
        Camera.camZ = static_cast<float>(Camera.camZ - CAMERA_STEP);
    }
}

// A file the loaders turned away ends the program with their message.
void mustLoad(const LoadResult& result) {
    if (!result.ok) {
        fatalMessage(result.message);
    }
}

}  // namespace

void demoStartup() {
    frameCount = 0;
    clearEntityTable();
    mustLoad(loadEntity(0, CUBE_FILE));
    mustLoad(loadEntity(1, FLAGPOLE_FILE));
    translateEntity(0, CUBE_START[0], CUBE_START[1], CUBE_START[2]);
    translateEntity(1, FLAGPOLE_START[0], FLAGPOLE_START[1], FLAGPOLE_START[2]);
    mustLoad(loadWorld(WORLD_FILE));
    startGraphics();
    buildTrigTables();
    loadPaletteRaw(PALETTE_FILE);
    loadPaletteToDac();
    startTicks = readTicksLow();
    seedRandom(startTicks);
    mouseCall(0, mouseFirst, mouseSecond, mouseThird);
    mouseCall(2, mouseFirst, mouseSecond, mouseThird);
    mouseCall(3, mouseFirst, mouseSecond, mouseThird);
}

bool demoRunning() {
    // The loop waits on a key like any polling loop: let the machine
    // deliver pending keyboard interrupts before the test.
    pc::poll();
    return keyDown[KEY_ESC] == 0;
}

void demoFrame() {
    mouseCall(11, mouseFirst, mouseSecond, mouseThird);
    const int16_t dx = mouseFirst;
    const int16_t dy = mouseSecond;
    if (dx != 0 || dy != 0) {
        // Right pushes toward +x; away from the user (dy < 0) toward +y.
        pushEntity(0, static_cast<float>(static_cast<Extended>(dx) * PUSH_SCALE),
                   static_cast<float>(-static_cast<Extended>(dy) * PUSH_SCALE), 0.0f);
    }
    cameraKeys();
    randomGust();
    stepBodies();
    followCube();
    renderWireframe(Camera);
    presentFrame();
    clearBackBuffer();
    ++frameCount;
}

void demoShutdown() {
    stopGraphics();
    // The difference on 16 bits, read as signed: exact across a wrap of the
    // low count for runs up to 32767 ticks.
    const int16_t d = static_cast<int16_t>(static_cast<uint16_t>(readTicksLow() - startTicks));
    const uint32_t clicks = static_cast<uint32_t>(d < 0 ? -static_cast<int32_t>(d) : d);
    if (clicks * 100u / 182u != 0) {
        // The count is unsigned 32-bit and printed whole.
        std::printf("\nFrames: %u", frameCount);
    }
    std::printf("\nClicks: %d", static_cast<int>(clicks));
    if (clicks != 0) {
        const Extended fps = static_cast<Extended>(frameCount) / (static_cast<Extended>(clicks) * SECONDS_PER_TICK);
        std::printf("\nFrames Per Second: %f", static_cast<double>(fps));
    }
    std::fflush(stdout);
}

DemoCounters demoCounters() { return {frameCount, startTicks, mouseFirst, mouseSecond, mouseThird}; }

void setDemoCounters(const DemoCounters& c) {
    frameCount = c.frameCount;
    startTicks = c.startTicks;
    mouseFirst = c.mouseFirst;
    mouseSecond = c.mouseSecond;
    mouseThird = c.mouseThird;
}

void resetProgramGlobals() {
    for (Entity& e : entityTable) {
        e = Entity{};
    }
    WorldParams = World{};
    gust = 0.0f;
    Camera = {0.0f, 0.0f, 0.0f};
    for (auto& k : keyDown) {
        k = 0;
    }
    ClipRect = {0, 0, 0, 0};
    frameCount = 0;
    startTicks = 0;
    mouseFirst = 0;
    mouseSecond = 0;
    mouseThird = 0;
}

void demoReset() {
    // The arrays are the loader's own (new[]), so they go before the slots
    // that point at them are emptied.
    for (Entity& e : entityTable) {
        delete[] e.points;
        delete[] e.springs;
        delete[] e.faces;
    }
    clearBackBuffer();
    resetProgramGlobals();
}

void demoMain() {
    demoStartup();
    while (demoRunning()) {
        demoFrame();
    }
    demoShutdown();
}

[[noreturn]] void fatalMessage(const char* message) {
    stopGraphics();
    std::printf("Bailing! %s", message);
    std::fflush(stdout);
    pc::exitProgram(0);
}

[[noreturn]] void fatalCode(int16_t code) {
    stopGraphics();
    std::printf("Bailing! %d", code);
    std::fflush(stdout);
    pc::exitProgram(0);
}
