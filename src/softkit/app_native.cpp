// softkit::run for a program on this machine: in the window (when the SDL
// front end was built, SOFTKIT_APP_WINDOW) or headless on the virtual
// clock.  The host operations (platform/host.h) are defined here, in the
// same object as run, so that a program that links softkit::app gets its
// host with the call it makes, whatever the order of the libraries.
#include <cstdio>
#include <string>

#include "display/graphics.h"
#include "frontend/common/finish.h"
#include "frontend/common/screenshot.h"
#include "frontend/headless/headless_host.h"
#include "input/keyboard.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "softkit/app.h"
#include "softkit/app_detail.h"
#ifdef SOFTKIT_APP_WINDOW
#include "frontend/sdl/sdl_front.h"
#endif

namespace {

bool windowOpen = false;

#ifdef SOFTKIT_APP_WINDOW
constexpr bool WINDOW_BUILT = true;
#else
constexpr bool WINDOW_BUILT = false;
#endif

// The frames in the window until Esc, a close or the frames asked for.
int runInWindow() {
#ifdef SOFTKIT_APP_WINDOW
    softkit::detail::State& s = softkit::detail::state();
    sdlfront::startPacing(s.app.fps);
    for (;;) {
        if (s.limited && s.frame >= s.options.frames) {
            break;
        }
        pc::poll();  // the window's events, then interrupt 9 for the keys
        if (sdlfront::quitRequested() || keyDown[KEY_ESC] != 0) {
            break;
        }
        const bool goOn = s.app.frame == nullptr || s.app.frame(s.frame);
        presentFrame();
        ++s.frame;
        sdlfront::present();
        sdlfront::waitForNextFrame();
        if (!goOn) {
            break;
        }
    }
    const int status = softkit::detail::endProgram(false);
    sdlfront::close();
    windowOpen = false;
    return status;
#else
    return 1;
#endif
}

}  // namespace

namespace host {

void poll() {
#ifdef SOFTKIT_APP_WINDOW
    if (windowOpen) {
        sdlfront::hostPoll();
        return;
    }
#endif
    headless::hostPoll();
}

void exit(int status) {
#ifdef SOFTKIT_APP_WINDOW
    if (windowOpen) {
        sdlfront::hostExit(status);
    }
#endif
    headless::hostExit(status);
}

}  // namespace host

namespace softkit {

int run(int argc, char** argv, const App& app) {
    detail::readCommandLine(argc, argv, app, WINDOW_BUILT);
    detail::State& s = detail::state();
    common::removeTemporariesOnSignals();
    headless::start(0);
#ifdef SOFTKIT_APP_WINDOW
    if (!s.options.headless) {
        sdlfront::WindowConfig config;
        config.programName = app.name;
        std::string error;
        if (!sdlfront::open(config, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        windowOpen = true;
        sdlfront::startClock(app.clock == Clock::SinceMidnight ? sdlfront::ticksSinceMidnight() : 0);
        detail::startProgram();
        return runInWindow();
    }
#endif
    detail::startProgram();
    while (detail::virtualStep()) {
    }
    bool writeFailed = false;
    if (!s.options.screenshot.empty()) {
        std::string error;
        if (!common::writeFramePng(s.options.screenshot, false, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", app.name, error.c_str());
            writeFailed = true;
        }
    }
    return detail::endProgram(writeFailed);
}

bool inWindow() { return windowOpen; }

}  // namespace softkit
