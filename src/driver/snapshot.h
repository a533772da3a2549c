// The whole program and the machine it runs on, taken at one moment and put
// back later: the emulated PC's devices, every table and global of the
// program (the bodies with their arrays, the world, the gust, the camera,
// the key tables, the clip rectangle, the back buffer, the palette, the
// trigonometric tables, the random generator, the demo's counters).
// Restoring a snapshot taken after frame F and running on gives exactly the
// run that went straight on from F.  In memory only; a snapshot owns its
// copies and may be restored any number of times.
#pragma once

#include <cstdint>
#include <vector>

#include "display/graphics.h"
#include "driver/camera.h"
#include "driver/demo.h"
#include "palette/palette.h"
#include "platform/devices.h"
#include "sim/entity.h"
#include "sim/world.h"
#include "sprites/trig.h"

struct BodySnapshot {
    Entity header{};  // the slot as it stood; its pointers are not used
    std::vector<MassPoint> points;
    std::vector<Spring> springs;
    std::vector<Face> faces;
};

struct ProgramSnapshot {
    // The machine.
    pc::VgaDevice vga;
    pc::KbcDevice kbc;
    pc::IvtDevice ivt;
    pc::MouseDevice mouse;
    pc::ClockDevice clock;
    pc::InputLog inputLog;
    // The program.
    BodySnapshot bodies[MAX_ENTITIES];
    World world{};
    float gust = 0.0f;
    CameraPosition camera{};
    ClipRectangle clip{};
    uint8_t keyDown[128] = {};
    uint8_t scanToAscii[128] = {};
    bool haveBackBuffer = false;
    std::vector<uint8_t> backBuffer;
    RGB workPalette[PALETTE_ENTRIES] = {};
    int32_t sinTable[TRIG_ENTRIES] = {};
    int32_t cosTable[TRIG_ENTRIES] = {};
    uint32_t random = 0;
    pc::InterruptHandler savedKeyboardVector = nullptr;
    DemoCounters demo{};
};

void takeSnapshot(ProgramSnapshot& snapshot);
void restoreSnapshot(const ProgramSnapshot& snapshot);
