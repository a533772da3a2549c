#include "frontend/app/window_host.h"

#include "frontend/common/gif_recorder.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace app {

namespace {

// The mouse is captured once the program has started the first time; a
// restart leaves it as the user has it.
bool mouseAsked = false;

void powerOn(uint32_t startTicks) {
    pc::resetMachine();
    sdlfront::startClock(startTicks);
}

void programStarted(session::Session& s) {
    if (!mouseAsked) {
        sdlfront::captureMouse(true);
        mouseAsked = true;
    }
    sdlfront::startPacing(s.config.fps);
    sdlfront::setRecording(common::gifRecording());
}

// The real clock, SDL's events (a paused window waits in here), and what
// the window's keys asked of the run: Ctrl+F5 and Alt+F12.
void beginFrame(session::Session& s) {
    sdlfront::hostPoll();
    if (sdlfront::takeRestartRequest()) {
        session::restart(s);
    }
    if (sdlfront::takeRecordingToggle()) {
        session::toggleGif(s, sdlfront::nextRecordingPath());
    }
}

void endFrame(session::Session&) {
    sdlfront::present();
    sdlfront::waitForNextFrame();
}

void beforeShutdown() {
    sdlfront::captureMouse(false);
    mouseAsked = false;
    sdlfront::updateClock();
}

}  // namespace

const session::Host WINDOW_HOST = [] {
    session::Host h;
    h.powerOn = powerOn;
    h.defaultStartTicks = sdlfront::ticksSinceMidnight;
    h.programStarted = programStarted;
    h.beginFrame = beginFrame;
    h.quitRequested = sdlfront::quitRequested;
    h.endFrame = endFrame;
    h.gifChanged = sdlfront::setRecording;
    h.beforeShutdown = beforeShutdown;
    return h;
}();

}  // namespace app
