// The window front end: the emulated PC in an SDL2 window, on the main
// thread, with a real clock.
//
// The caller drives the program one frame at a time:
//   open(...); startClock(...); <program start-up>; captureMouse(true);
//   startPacing();
//   while (pump(), !quitRequested() && <Esc not held>) {
//       <one frame>; present(); waitForNextFrame();
//   }
//   captureMouse(false); updateClock(); <shutdown>; close();
// hostPoll and hostExit are the host operations (platform/host.h) of this
// front end, for the executable's host to forward to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdlfront {

struct WindowConfig {
    uint32_t scale = 0;         // 0: the largest whole factor that fits the desktop, up to 4
    bool aspect = false;        // 4:3, pixels 1.2 times as tall as wide
    bool fullscreen = false;
    std::string screenshotDir;  // where F12 writes
};

// Mickeys the driver counts for one pixel of relative mouse motion.
constexpr int MICKEYS_PER_PIXEL = 1;

// Brings up SDL video, the window, its renderer and the frame texture.
// False when no video device can be had: error is then the one line to
// print, suggesting --headless; nothing is left open.
bool open(const WindowConfig& config, std::string& error);
void close();
bool isOpen();

// The BIOS count at time 0 (ticks since local midnight, or a fixed value)
// and the clock starting now.
void startClock(uint32_t startTicks);
// pc::clock.nanos from the real time elapsed since startClock.
void updateClock();
// Ticks since local midnight, as the BIOS counts them: 1193182 / 65536 a
// second.
uint32_t ticksSinceMidnight();

// Takes pending SDL events: keys become set-1 bytes through the keyboard
// controller, relative motion becomes mickeys, buttons the driver's button
// bits; Alt+Enter toggles fullscreen and F12 saves a screenshot, neither
// reaching the program.  A window close or Ctrl+C sets quitRequested.
void pumpEvents();
bool quitRequested();
void requestQuit();
// No key held, no button down, no quit asked for: the state of a new window.
void resetInput();

// Relative mode (pointer hidden and held) on or off.
void captureMouse(bool on);

// The frame memory, coloured through the DAC, into the window.
void present();
uint64_t presentedFrames();
bool isFullscreen();
void toggleFullscreen();
// The size of the window's drawing area, and the rectangle the frame fills.
void outputSize(int& width, int& height);
void frameRect(int& x, int& y, int& width, int& height);
// Draws the frame as present() does and reads the window's pixels back
// (ARGB8888, row after row) without showing them.
bool readBack(std::vector<uint32_t>& pixels, int& width, int& height);

// Pacing: frame slots of 1/fps seconds from startPacing; fps 0 never waits.
void startPacing(uint32_t fps);
// Sleeps until the next slot.  A loop that falls more than a slot behind
// starts counting slots afresh rather than rushing to catch up.
void waitForNextFrame();

// F12's work: the frame as an 8-bit paletted PNG, the first free name
// softbody-NNNN.png in the screenshot directory; prints the name.
void saveNumberedScreenshot();

// Host operations of this front end.
void hostPoll();
[[noreturn]] void hostExit(int status);

}  // namespace sdlfront
