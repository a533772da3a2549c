// The demo's entry routine and its three pieces, so that a front end can
// drive it one frame at a time.
//
//   demoMain() == demoStartup(); while (demoRunning()) demoFrame(); demoShutdown();
#pragma once

#include <cstdint>

// The files the program reads from its current directory at start-up.
inline constexpr const char* CUBE_FILE = "cubeh.ent";
inline constexpr const char* FLAGPOLE_FILE = "flagpole.ent";
inline constexpr const char* WORLD_FILE = "world.dat";
inline constexpr const char* PALETTE_FILE = "da.PAL";
inline constexpr const char* DEMO_FILES[] = {CUBE_FILE, FLAGPOLE_FILE, WORLD_FILE, PALETTE_FILE};

// The whole program: start-up, frames while Esc is not held, shutdown and
// the statistics lines.
void demoMain();

void demoStartup();
// True while the Esc entry of keyDown is zero: the test made before each
// frame, after one pc::poll so that pending key presses are delivered.
bool demoRunning();
void demoFrame();
// Text mode, handler removed, the statistics lines.
void demoShutdown();

// The program's globals back to their values when it was loaded: the body
// table (every slot empty, its arrays dropped, not freed), the world, the
// gust, the camera, the key table, the clip rectangle, and the driver's
// frame count, start tick and mouse values.  The back buffer, the palette,
// the trigonometric tables and the random generator are left as they are.
// demoReset and the tests' fresh state both go through here; the tests'
// bodies point at arrays the tests own, hence nothing freed.
void resetProgramGlobals();

// The demo's own counters: what a snapshot of the program takes beside its
// tables (driver/snapshot.h).
struct DemoCounters {
    uint32_t frameCount = 0;
    uint16_t startTicks = 0;
    int16_t mouseFirst = 0;
    int16_t mouseSecond = 0;
    int16_t mouseThird = 0;
};
DemoCounters demoCounters();
void setDemoCounters(const DemoCounters& counters);

// The program's memory as it was loaded, before any start-up: the bodies'
// arrays freed and the back buffer's contents cleared, then
// resetProgramGlobals.  For a front end that starts the program over, as a
// reboot would.
void demoReset();

// "Bailing! %s" / "Bailing! %d" after stopGraphics, exit status 0.
[[noreturn]] void fatalMessage(const char* message);
[[noreturn]] void fatalCode(int16_t code);
