#include "frontend/app/run.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/common/finish.h"
#include "frontend/common/gif_recorder.h"
#include "frontend/common/screenshot.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "frontend/sdl/host_either/host_either.h"
#include "frontend/sdl/sdl_front.h"
#include "input/keyboard.h"
#include "platform/devices.h"

namespace app {

bool& windowMode = sdlfront::hostInWindow;

namespace {

struct RunState {
    const AppOptions* options = nullptr;
    std::vector<headless::InputEvent> events;
    size_t nextEvent = 0;
    bool writeFailed = false;
};

RunState run;

void reportFailure(const std::string& error) {
    std::fprintf(stderr, "softbody: %s\n", error.c_str());
    run.writeFailed = true;
}

// Run by the host when the program ends itself (a fatal exit): the GIF is
// closed properly with what it has.
void finishRecording() {
    std::string error;
    if (!common::gifFinish(pc::clock.nanos, error)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
    }
}

// Frame k of a headless run begins at k / fps seconds of virtual time.
uint64_t frameSlotNanos(uint32_t frame, uint32_t fps) {
    return static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / fps;
}

// --- the steps both runs share ----------------------------------------------

// Checks that need nothing started; false with the reason printed.
bool prepare(const AppOptions& o) {
    std::string error;
    run = RunState{};
    run.options = &o;
    if (!o.inputPath.empty() && !headless::loadScript(o.inputPath, run.events, error)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(o.dataDir, ec)) {
        std::fprintf(stderr, "softbody: --data %s: not a directory\n", o.dataDir.c_str());
        return false;
    }
    return true;
}

// The GIF is opened, and the program's files are read from the data
// directory as its current directory.  False with the reason printed.
bool enterRun(const AppOptions& o) {
    std::string error;
    if (!o.gifPath.empty() && !common::gifStart(o.gifPath, error)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::current_path(o.dataDir, ec);
    if (ec) {
        std::string ignored;
        common::gifFinish(0, ignored);
        std::fprintf(stderr, "softbody: --data %s: cannot change into it\n", o.dataDir.c_str());
        return false;
    }
    return true;
}

void startProgram() {
    common::setFinisher(finishRecording);
    demoStartup();
    std::fflush(stdout);
}

// Esc goes down before the first frame for --frames 0, and right after the
// last frame otherwise.
void pressEscAfter(uint32_t framesRun) {
    const AppOptions& o = *run.options;
    if (o.framesGiven && framesRun == o.frames) {
        headless::pressKey(KEY_ESC);
    }
}

void deliverEventsOf(uint32_t frame) {
    while (run.nextEvent < run.events.size() && run.events[run.nextEvent].frame <= frame) {
        headless::deliverEvent(run.events[run.nextEvent]);
        ++run.nextEvent;
    }
}

// After the frame's last step: what was asked of frame N.
void recordFrame(uint32_t frame) {
    std::string error;
    for (const FrameFile& f : run.options->screenshots) {
        if (f.frame == frame && !common::writeFramePng(f.path, false, error)) {
            reportFailure(error);
        }
    }
    for (const FrameFile& f : run.options->dumps) {
        if (f.frame == frame && !common::writeStateDump(f.path, Camera, error)) {
            reportFailure(error);
        }
    }
    common::gifAddFrame(pc::clock.nanos);
}

// Files asked for frames the run never reached (Esc came sooner).
void reportUnreached(uint32_t framesRun) {
    for (const auto* list : {&run.options->screenshots, &run.options->dumps}) {
        for (const FrameFile& f : *list) {
            if (f.frame >= framesRun) {
                reportFailure(f.path + ": not written, the run ended after " + std::to_string(framesRun) +
                              " frames");
            }
        }
    }
}

// Shutdown, the statistics, and the files still open; the exit status.
int endRun(uint32_t framesRun) {
    demoShutdown();
    common::setFinisher(nullptr);
    reportUnreached(framesRun);
    std::string error;
    if (!common::gifFinish(pc::clock.nanos, error)) {
        reportFailure(error);
    }
    std::fflush(stdout);
    return run.writeFailed ? 1 : 0;
}

// --- headless: the virtual clock, frame k at k / fps seconds -----------------

int runHeadless(const AppOptions& o) {
    if (!enterRun(o)) {
        return 2;
    }
    headless::start(o.startTicks);
    startProgram();
    uint32_t frame = 0;
    pressEscAfter(frame);
    for (;;) {
        headless::advanceTo(frameSlotNanos(frame, o.fps));
        deliverEventsOf(frame);
        pc::serviceInterrupts();
        if (!demoRunning()) {
            break;
        }
        demoFrame();
        recordFrame(frame);
        ++frame;
        pressEscAfter(frame);
    }
    return endRun(frame);
}

// --- the window: real time, paced to --fps --------------------------------------

int runWindow(const AppOptions& o) {
    sdlfront::WindowConfig config;
    config.scale = o.scale;
    config.aspect = o.aspect;
    config.fullscreen = o.fullscreen;
    config.screenshotDir = o.startDir;
    std::string error;
    windowMode = true;
    if (!sdlfront::open(config, error)) {
        windowMode = false;
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!enterRun(o)) {
        sdlfront::close();
        windowMode = false;
        return 2;
    }
    pc::resetMachine();
    sdlfront::startClock(o.startTicksGiven ? o.startTicks : sdlfront::ticksSinceMidnight());
    startProgram();
    sdlfront::captureMouse(true);
    sdlfront::startPacing(o.fps);

    uint32_t frame = 0;
    pressEscAfter(frame);
    for (;;) {
        sdlfront::hostPoll();
        deliverEventsOf(frame);
        pc::serviceInterrupts();
        if (sdlfront::quitRequested() || !demoRunning()) {
            break;
        }
        demoFrame();
        recordFrame(frame);
        sdlfront::present();
        sdlfront::waitForNextFrame();
        ++frame;
        pressEscAfter(frame);
    }

    sdlfront::captureMouse(false);
    sdlfront::updateClock();
    const int status = endRun(frame);
    sdlfront::close();
    return status;
}

}  // namespace

int runDemo(const AppOptions& o) {
    if (!prepare(o)) {
        return 2;
    }
    windowMode = false;
    return o.headless ? runHeadless(o) : runWindow(o);
}

}  // namespace app
