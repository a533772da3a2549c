#include "frontend/app/run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/headless/gif_recorder.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/screenshot.h"
#include "frontend/headless/script.h"
#include "frontend/headless/state_dump.h"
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
    if (!headless::gifFinish(pc::clock.nanos, error)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
    }
}

// Frame k of a headless run begins at k / fps seconds of virtual time.
uint64_t frameSlotNanos(uint32_t frame, uint32_t fps) {
    return static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / fps;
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
        if (f.frame == frame && !headless::writeFramePng(f.path, false, error)) {
            reportFailure(error);
        }
    }
    for (const FrameFile& f : run.options->dumps) {
        if (f.frame == frame && !headless::writeStateDump(f.path, Camera, error)) {
            reportFailure(error);
        }
    }
    headless::gifAddFrame(pc::clock.nanos);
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

}  // namespace

int runDemo(const AppOptions& o) {
    if (!prepare(o)) {
        return 2;
    }
    std::string error;
    windowMode = !o.headless;
    if (windowMode) {
        sdlfront::WindowConfig config;
        config.scale = o.scale;
        config.aspect = o.aspect;
        config.fullscreen = o.fullscreen;
        config.screenshotDir = o.startDir;
        if (!sdlfront::open(config, error)) {
            windowMode = false;
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    auto giveUp = [&](const std::string& message) {
        std::fprintf(stderr, "softbody: %s\n", message.c_str());
        if (windowMode) {
            sdlfront::close();
            windowMode = false;
        }
        return 2;
    };
    if (!o.gifPath.empty() && !headless::gifStart(o.gifPath, error)) {
        return giveUp(error);
    }
    // The program reads its files from the current directory.
    if (::chdir(o.dataDir.c_str()) != 0) {
        std::string ignored;
        headless::gifFinish(0, ignored);
        return giveUp("--data " + o.dataDir + ": cannot change into it");
    }

    if (windowMode) {
        pc::resetMachine();
        sdlfront::startClock(o.startTicksGiven ? o.startTicks : sdlfront::ticksSinceMidnight());
    } else {
        headless::start(o.startTicks);
    }
    headless::setFinisher(finishRecording);

    demoStartup();
    std::fflush(stdout);
    if (windowMode) {
        sdlfront::captureMouse(true);
        sdlfront::startPacing(o.fps);
    }

    uint32_t frame = 0;
    if (o.framesGiven && o.frames == 0) {
        headless::pressKey(KEY_ESC);
    }
    for (;;) {
        if (windowMode) {
            sdlfront::hostPoll();
        } else {
            headless::advanceTo(frameSlotNanos(frame, o.fps));
        }
        deliverEventsOf(frame);
        pc::serviceInterrupts();
        if ((windowMode && sdlfront::quitRequested()) || !demoRunning()) {
            break;
        }
        demoFrame();
        recordFrame(frame);
        if (windowMode) {
            sdlfront::present();
            sdlfront::waitForNextFrame();
        }
        ++frame;
        // Esc goes down right after the last frame is presented.
        if (o.framesGiven && frame == o.frames) {
            headless::pressKey(KEY_ESC);
        }
    }

    if (windowMode) {
        sdlfront::captureMouse(false);
        sdlfront::updateClock();
    }
    demoShutdown();
    headless::setFinisher(nullptr);
    reportUnreached(frame);
    if (!headless::gifFinish(pc::clock.nanos, error)) {
        reportFailure(error);
    }
    std::fflush(stdout);
    if (windowMode) {
        sdlfront::close();
    }
    return run.writeFailed ? 1 : 0;
}

}  // namespace app
