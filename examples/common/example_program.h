// What the example programs share: --help and --version, the refusal of
// bad arguments, and bringing up the window or the headless clock.  It is
// a header alone, so that a program copied out of examples/ can take it
// along.
//
//   const example::Program PROGRAM = {"my_example", VERSION, USAGE, HELP};
//   for (each argument) {
//       example::answerHelpOrVersion(PROGRAM, arg);  // --help, -h, --version, -V end it here
//       ... example::refuse(PROGRAM, "unknown option " + arg);  // status 2
//   }
//   if (!example::start(PROGRAM, inWindow, example::Clock::SinceMidnight)) return 2;
//   <start-up>
//   if (example::inWindow()) {
//       example::startPacing(70);
//       while (example::windowGoesOn()) { <one frame>; example::showFrame(); }
//       <shutdown>; example::closeWindow();
//   }
//
// softkit_example() (examples/CMakeLists.txt) defines SOFTKIT_EXAMPLE_WINDOW
// when the SDL front end is there; without it the window calls do nothing
// and every run is headless.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/headless/headless_host.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#ifdef SOFTKIT_EXAMPLE_WINDOW
#include "frontend/host_either/host_either.h"
#include "frontend/sdl/sdl_front.h"
#endif

namespace example {

struct Program {
    const char* name;     // the front of every message
    const char* version;  // what --version prints after the name
    const char* usage;    // "usage: NAME ...\n", for --help and every refusal
    const char* help;     // what --help prints after the usage
};

#ifdef SOFTKIT_EXAMPLE_WINDOW
constexpr bool WINDOW_BUILT = true;
#else
constexpr bool WINDOW_BUILT = false;
#endif

// "NAME: problem" and the usage on standard error; exit status 2.
[[noreturn]] inline void refuse(const Program& p, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", p.name, problem.c_str());
    std::fputs(p.usage, stderr);
    std::exit(2);
}

// --help or -h: the usage and the help on standard output; --version or
// -V: "NAME VERSION".  Either ends the program with status 0.  Any other
// argument is left to the caller.
inline void answerHelpOrVersion(const Program& p, const std::string& arg) {
    if (arg == "--help" || arg == "-h") {
        std::fputs(p.usage, stdout);
        std::fputs(p.help, stdout);
        std::exit(0);
    }
    if (arg == "--version" || arg == "-V") {
        std::printf("%s %s\n", p.name, p.version);
        std::exit(0);
    }
}

// Where a window's BIOS count starts: at 0, or at the ticks since local
// midnight as on the PC.  A headless run's always starts at 0.
enum class Clock { FromZero, SinceMidnight };

// The virtual clock at 0, and with window the window, named after the
// program, with the host operations and the clock turned to it.  False
// when it cannot be opened, its one line printed.
inline bool start(const Program& p, bool window, Clock clock) {
    headless::start(0);
#ifdef SOFTKIT_EXAMPLE_WINDOW
    if (window) {
        std::string error;
        sdlfront::WindowConfig config;
        config.programName = p.name;
        if (!sdlfront::open(config, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        host_either::hostInWindow = true;
        sdlfront::startClock(clock == Clock::SinceMidnight ? sdlfront::ticksSinceMidnight() : 0);
    }
#else
    (void)p;
    (void)window;
    (void)clock;
#endif
    return true;
}

// The window is open: this is a window run.
inline bool inWindow() {
#ifdef SOFTKIT_EXAMPLE_WINDOW
    return host_either::hostInWindow;
#else
    return false;
#endif
}

// Frame slots of 1/fps seconds from now.
inline void startPacing(uint32_t fps) {
#ifdef SOFTKIT_EXAMPLE_WINDOW
    sdlfront::startPacing(fps);
#else
    (void)fps;
#endif
}

// Before each frame of a window run: the window's events taken (pc::poll
// also raises interrupt 9 for the keys, so that Esc reaches the key
// table); false once Esc is down or the window was closed.
inline bool windowGoesOn() {
#ifdef SOFTKIT_EXAMPLE_WINDOW
    pc::poll();
    return !sdlfront::quitRequested() && keyDown[KEY_ESC] == 0;
#else
    return false;
#endif
}

// After each frame: the frame memory into the window, then a sleep to the
// next slot.
inline void showFrame() {
#ifdef SOFTKIT_EXAMPLE_WINDOW
    sdlfront::present();
    sdlfront::waitForNextFrame();
#endif
}

inline void closeWindow() {
#ifdef SOFTKIT_EXAMPLE_WINDOW
    sdlfront::close();
#endif
}

}  // namespace example
