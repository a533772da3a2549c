// The window front end: the emulated PC in an SDL2 window, on the main
// thread, with a real clock.
//
// The caller drives the program one frame at a time (the demo does it
// through its session, frontend/app/window_host.cpp):
//   open(...); startClock(ticks); <program start-up>; captureMouse(true);
//   startPacing(fps);
//   for (;;) {
//       hostPoll();                       // the clock, then SDL's events
//       <take the restart and recording requests>
//       if (quitRequested() || <Esc held>) break;
//       <one frame>; present(); waitForNextFrame();
//   }
//   captureMouse(false); updateClock(); <shutdown>; close();
// hostPoll and hostExit are the host operations (platform/host.h) of this
// front end, for the executable's host to forward to.
//
// The keys the window keeps (none reaches the program): F12 a screenshot,
// Alt+F12 the recording request, Shift+F12 the clip request, Alt+Enter fullscreen, Ctrl+F10 the mouse
// released or captured, Ctrl+F5 the restart request, Pause the pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/host_keys.h"

namespace sdlfront {

struct WindowConfig {
    uint32_t scale = 0;         // 0: the largest whole factor that fits the desktop, up to 4;
                                // a larger one than fits is reduced, with a line on stderr
    bool aspect = false;        // 4:3, pixels 1.2 times as tall as wide (F12's PNGs say so in pHYs)
    uint32_t screenshotScale = 1;  // F12's PNGs: each frame pixel a square this wide
    bool fullscreen = false;
    std::string screenshotDir;  // where F12 writes, and where recordings are named
    // The program's name: the window's title, its screenshots' and
    // recordings' names (NAME-NNNN.png) and the front of its messages.
    std::string programName = "softbody";
    // Room under the picture for a replay viewer's bar (showViewerBar).
    bool viewerBar = false;
};

// Mickeys the driver counts for one pixel of relative mouse motion.
constexpr int MICKEYS_PER_PIXEL = 1;

// Brings up SDL video and the window (resizable, at least one picture in
// size), its title saying what the mouse does.  False when no video device
// can be had: error is then the one line to print, suggesting --headless;
// nothing is left open.
bool open(const WindowConfig& config, std::string& error);
void close();
bool isOpen();

// The BIOS count at time 0 (ticks since local midnight, or a fixed value)
// and the clock starting now.
void startClock(uint32_t startTicks);
// pc::clock.nanos from the real time elapsed since startClock, less the
// time spent paused.
void updateClock();
// Ticks since local midnight, as the BIOS counts them: 1193182 / 65536 a
// second.
uint32_t ticksSinceMidnight();

// Takes pending SDL events: keys become set-1 bytes through the keyboard
// controller, relative motion becomes mickeys, buttons the driver's button
// bits; the host's keys act (above).  A window close or Ctrl+C sets
// quitRequested.  A key let go before a whole frame has run with it down
// keeps its break until one has (present() ends a frame), so the quickest
// tap still reaches the program's key table.
// While paused, waits here (asleep on the queue, the window redrawn as it
// needs) until Pause again, Esc, Ctrl+F5, a close or a stop signal goes on
// with the run: whatever loop the caller is in stops with it.
void pumpEvents();
bool quitRequested();
// Ends a pause too.
void requestQuit();
// No key held, no button down, no quit asked for: the state of a new window.
void resetInput();

// The run wants the mouse (on) or is done with it (off): on captures it now
// (relative mode: the pointer hidden and held) and lets a click in the
// window capture it again after Ctrl+F10 or a loss of focus released it.
void captureMouse(bool on);
// Relative mode is on now.
bool mouseCaptured();

// The Pause key's state.  Paused, the clock stands still (updateClock does
// not count the span), the mouse is free, pumpEvents waits, and the title
// says so; going on, the mouse is captured again if it was.  Esc while paused
// goes on with the run and reaches the program as a press.
bool paused();
void setPaused(bool on);

// Ctrl+F5 was pressed since the last call: the run loop starts the program
// over from its start-up on a fresh machine, as a reboot would.
bool takeRestartRequest();
// Alt+F12 was pressed since the last call: the run loop starts a GIF
// recording (at nextRecordingPath()) or ends the one it has.
bool takeRecordingToggle();
// Shift+F12 was pressed since the last call: the run loop saves the last
// 30 seconds as a clip.
bool takeClipRequest();
// The first free softbody-NNNN.EXT in the screenshot directory, numbered
// as the screenshots are (each call moves past the name it gives; a .png
// shares the screenshots' count).
std::string nextRecordingPath(const char* ext = "gif");
// A capture is running: a small red dot (captureDotPlace), and the title
// says "recording".
void setCapturing(bool on);
bool capturing();

// Where the capture's dot is drawn: a square of size x size window pixels
// at (x, y), its corners cut.  Beside the picture, outside it: in the
// viewer's bar, else in the window's margin right of the picture, else
// above it; in a window the picture fills across and down, in the
// picture's top right corner.  Only the window shows it: it is drawn into
// the window's surface over the picture, never into the frame memory, so
// no screenshot, capture, dump or state hash holds it.
struct CaptureDot {
    enum class Where { Bar, Margin, Picture };
    Where where = Where::Picture;
    int x = 0;
    int y = 0;
    int size = 0;
};
// For a window windowWidth pixels wide whose picture fills width x height
// pixels at (x, y), a viewer's bar under it or not.  The dot is 4 picture
// pixels across at the picture's scale, 2 from the picture's edges.
CaptureDot captureDotPlace(int windowWidth, int x, int y, int width, int height, bool viewerBar);
// Alt+Left presses since the last call: each asks the run to go back a
// second.
uint32_t takeRewindRequests();

// A replay being viewed: the viewer's keys (common::VIEWER_KEYS) become
// requests, taken one by one; every other key, the mouse and the buttons
// are left out.  Off again when the user takes over.
void setViewing(bool on);
bool viewing();
bool takeViewerAction(common::ViewerAction& action);

// What the bar under a viewed replay's picture shows (the window opened
// with WindowConfig::viewerBar keeps room for it): where the run stands in
// the recording, its checks, its divergence, the speed.  Drawn by the
// window around the picture, never into it.
struct ViewerBar {
    uint32_t frame = 0;
    uint32_t end = 0;                 // the recording's last frame
    std::vector<uint32_t> checks;     // the frames its checks are at
    bool diverged = false;
    uint32_t divergedAt = 0;
    bool paused = false;
    int speedLog2 = 0;
    bool live = false;                // taken over: the run is the user's
};
void showViewerBar(const ViewerBar& bar);
// The bar's line of text: "1234/42000  0:17.6  x1/2  PAUSED".
std::string viewerBarText(const ViewerBar& bar);

// The title says a recording is running.
void setRecording(bool on);

// The frame memory, coloured through the DAC, into the window; the end of
// a frame for the held breaks.
void present();
uint64_t presentedFrames();
bool isFullscreen();
void toggleFullscreen();
// SDL's id of the window (0 when none is open).
uint32_t windowId();
// The size of the window's drawing area, and the rectangle the frame fills:
// the largest whole scale that fits (4:3 with aspect), centred.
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

// F12's work: the frame as an 8-bit paletted PNG at the screenshot scale
// (with pHYs under aspect), the first free name softbody-NNNN.png in the
// screenshot directory; prints the name.
void saveNumberedScreenshot();

// Host operations of this front end.
void hostPoll();
[[noreturn]] void hostExit(int status);

}  // namespace sdlfront
