#include "frontend/app/run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/common/finish.h"
#include "frontend/common/gif_recorder.h"
#include "frontend/common/recorder.h"
#include "frontend/common/screenshot.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#ifndef SOFTBODY_NO_WINDOW
#include "frontend/sdl/host_either/host_either.h"
#include "frontend/sdl/sdl_front.h"
#endif
#include "input/keyboard.h"
#include "platform/devices.h"
#include "util/safe_file.h"

namespace app {

#ifndef SOFTBODY_NO_WINDOW
bool& windowMode = sdlfront::hostInWindow;
#else
namespace {
bool noWindow = false;
}  // namespace
bool& windowMode = noWindow;
#endif

namespace {

struct RunState {
    const AppOptions* options = nullptr;
    std::vector<headless::InputEvent> events;
    size_t nextEvent = 0;
    uint32_t framesDone = 0;  // frames run to their end, files and all
    bool stopping = false;    // a signal or a gone standard output pressed Esc
    bool writeFailed = false;
    uint32_t startTicks = 0;  // --start-ticks, else the script's start-ticks line, else 0
    bool startTicksKnown = false;
};

// The files demoStartup reads from the data directory.

RunState run;

void reportFailure(const std::string& error) {
    std::fprintf(stderr, "softbody: %s\n", error.c_str());
    run.writeFailed = true;
}

void reportUnreached(uint32_t framesRun);

// --record: the machine's input from the start of the program on.
void startScript(uint32_t startTicks) {
    if (!run.options->recordPath.empty()) {
        common::recordStart(startTicks);
    }
}

void finishScript() {
    std::string error;
    if (common::recording() && !common::recordFinish(run.options->recordPath, error)) {
        reportFailure(error);
    }
}

// Run by the host when the program ends itself (a fatal exit): the GIF is
// closed properly with what it has, the files never reached are named, and
// the exit status says when any file the user asked for is missing.
void finishRecording() {
    std::string error;
    if (!common::gifFinish(pc::clock.nanos, error)) {
        reportFailure(error);
    }
    finishScript();
    reportUnreached(run.framesDone);
    if (run.writeFailed) {
        common::noteUnwrittenFiles();
    }
}

// Frame k of a headless run begins at k / fps seconds of virtual time.
uint64_t frameSlotNanos(uint32_t frame, uint32_t fps) {
    return static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / fps;
}

// --- the steps both runs share ----------------------------------------------

// A file named on the command line: the option as the user gave it, and its path.
struct Named {
    std::string what;
    std::string path;
};

std::string refusal(const Named& out, const WriteTarget& t) {
    std::string line = "softbody: " + out.what + ": " + t.reason;
    if (t.error != 0) {
        line += std::string(": ") + std::strerror(t.error);
    }
    return line;
}

// The outputs can all be written, none is another's file or a file the run
// reads: false with the reason printed, before anything has run.
bool checkOutputs(const AppOptions& o) {
    std::vector<Named> outputs;
    for (const FrameFile& f : o.screenshots) {
        outputs.push_back({"--screenshot " + std::to_string(f.frame) + ":" + f.path, f.path});
    }
    for (const FrameFile& f : o.dumps) {
        outputs.push_back({"--dump " + std::to_string(f.frame) + ":" + f.path, f.path});
    }
    if (!o.recordPath.empty()) {
        outputs.push_back({"--record " + o.recordPath, o.recordPath});
    }
    if (!o.gifPath.empty()) {
        outputs.push_back({"--gif " + o.gifPath, o.gifPath});
    }
    std::vector<Named> inputs;
    if (!o.inputPath.empty()) {
        inputs.push_back({"the --input script", o.inputPath});
    }
    for (const char* name : DEMO_FILES) {
        const std::string path = (std::filesystem::path(o.dataDir) / name).string();
        inputs.push_back({"the data file " + path, path});
    }
    // A regular file the process prints into is lost to a rename over it.
    inputs.push_back({"standard output", "/dev/stdout"});
    inputs.push_back({"standard error", "/dev/stderr"});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const WriteTarget t = inspectTarget(outputs[i].path);
        if (t.kind == TargetKind::Refused) {
            std::fprintf(stderr, "%s\n", refusal(outputs[i], t).c_str());
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (outputsCollide(outputs[j].path, outputs[i].path)) {
                std::fprintf(stderr, "softbody: %s and %s name the same file\n", outputs[j].what.c_str(),
                             outputs[i].what.c_str());
                return false;
            }
        }
        for (const Named& in : inputs) {
            if (outputReplacesInput(outputs[i].path, in.path)) {
                std::fprintf(stderr, "softbody: %s: that file is %s\n", outputs[i].what.c_str(), in.what.c_str());
                return false;
            }
        }
    }
    return true;
}

// Checks that need nothing started; false with the reason printed.
bool prepare(const AppOptions& o) {
    std::string error;
    run = RunState{};
    run.options = &o;
    int64_t scriptTicks = -1;
    if (!o.inputPath.empty() && !headless::loadScript(o.inputPath, run.events, error, &scriptTicks)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return false;
    }
    // The command line's --start-ticks wins over a recording's own.
    run.startTicksKnown = o.startTicksGiven || scriptTicks >= 0;
    run.startTicks = o.startTicksGiven ? o.startTicks : scriptTicks >= 0 ? static_cast<uint32_t>(scriptTicks) : 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(o.dataDir, ec)) {
        std::fprintf(stderr, "softbody: --data %s: not a directory\n", o.dataDir.c_str());
        return false;
    }
    return checkOutputs(o);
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

// A stop signal, or a standard output that can take no more, ends the run
// as Esc does; the script's later events (an Esc release among them) are
// no longer delivered.
void stopWhenAsked() {
    if (run.stopping) {
        return;
    }
    if (common::stopSignal() != 0) {
        run.stopping = true;
    } else if (common::standardOutputGone()) {
        run.stopping = true;
        std::fprintf(stderr, "softbody: standard output cannot be written: the run ends after %u frames\n",
                     run.framesDone);
    }
    if (run.stopping && !windowMode) {
        headless::pressKey(KEY_ESC);
    }
}

void deliverEventsOf(uint32_t frame) {
    while (!run.stopping && run.nextEvent < run.events.size() && run.events[run.nextEvent].frame <= frame) {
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
    finishScript();
    // Script events for frames the run never reached: said, not an error
    // (a script may well be longer than the run asked for).
    const headless::LateEvents late = headless::eventsAfter(run.events, framesRun);
    if (late.count > 0) {
        std::fprintf(stderr, "softbody: %s\n",
                     headless::describeEventsAfter(run.options->inputPath, late, framesRun).c_str());
    }
    std::string error;
    if (!common::gifFinish(pc::clock.nanos, error)) {
        reportFailure(error);
    }
    std::fflush(stdout);
    return run.writeFailed ? 1 : 0;
}

// --- headless: the virtual clock, frame k at k / fps seconds -----------------

int runHeadless(const AppOptions& o) {
    common::catchStopSignals(true);
    if (!enterRun(o)) {
        return 2;
    }
    headless::start(run.startTicks);
    startScript(run.startTicks);
    startProgram();
    uint32_t frame = 0;
    pressEscAfter(frame);
    stopWhenAsked();
    for (;;) {
        headless::advanceTo(frameSlotNanos(frame, o.fps));
        deliverEventsOf(frame);
        pc::serviceInterrupts();
        const bool stop = !demoRunning();
        common::recordInputOf(frame);
        if (stop) {
            break;
        }
        demoFrame();
        recordFrame(frame);
        ++frame;
        run.framesDone = frame;
        pressEscAfter(frame);
        stopWhenAsked();
    }
    return endRun(frame);
}

// --- the window: real time, paced to --fps --------------------------------------

#ifndef SOFTBODY_NO_WINDOW
// Ctrl+F5: the program starts over from its start-up on a fresh machine, as
// a reboot would.  A recording in progress ends first (the clock restarts
// at 0); the script, if any, is not replayed.
void restartInWindow(const AppOptions& o) {
    std::string error;
    if (common::gifRecording()) {
        if (!common::gifFinish(pc::clock.nanos, error)) {
            reportFailure(error);
        }
        sdlfront::setRecording(false);
    }
    demoReset();
    pc::resetMachine();
    const uint32_t ticks = run.startTicksKnown ? run.startTicks : sdlfront::ticksSinceMidnight();
    sdlfront::startClock(ticks);
    // A recording holds one boot: the session from this start on.
    startScript(ticks);
    startProgram();
    sdlfront::startPacing(o.fps);
}

// Alt+F12: a GIF recording starts (softbody-NNNN.gif in the starting folder)
// or the one running ends and is put in place.
void toggleRecording() {
    std::string error;
    if (common::gifRecording()) {
        if (!common::gifFinish(pc::clock.nanos, error)) {
            reportFailure(error);
        }
        sdlfront::setRecording(false);
        return;
    }
    const std::string path = sdlfront::nextRecordingPath();
    if (common::gifStart(path, error)) {
        sdlfront::setRecording(true);
        std::fprintf(stderr, "softbody: recording %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
    }
}
#endif

#ifdef SOFTBODY_NO_WINDOW
int runWindow(const AppOptions&) {
    std::fprintf(stderr, "softbody: this build has no window; run it with --headless\n");
    return 2;
}
#else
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
    // After SDL has taken SIGINT and SIGTERM for its quit.
    common::catchStopSignals(false);
    if (!enterRun(o)) {
        sdlfront::close();
        windowMode = false;
        return 2;
    }
    pc::resetMachine();
    const uint32_t ticks = run.startTicksKnown ? run.startTicks : sdlfront::ticksSinceMidnight();
    sdlfront::startClock(ticks);
    startScript(ticks);
    startProgram();
    sdlfront::captureMouse(true);
    sdlfront::startPacing(o.fps);
    sdlfront::setRecording(common::gifRecording());

    uint32_t frame = 0;
    pressEscAfter(frame);
    for (;;) {
        sdlfront::hostPoll();
        if (sdlfront::takeRestartRequest()) {
            restartInWindow(o);
            frame = 0;
            run.framesDone = 0;
            pressEscAfter(frame);
            continue;
        }
        if (sdlfront::takeRecordingToggle()) {
            toggleRecording();
        }
        deliverEventsOf(frame);
        pc::serviceInterrupts();
        stopWhenAsked();
        const bool stop = run.stopping || sdlfront::quitRequested() || !demoRunning();
        common::recordInputOf(frame);
        if (stop) {
            break;
        }
        demoFrame();
        recordFrame(frame);
        sdlfront::present();
        sdlfront::waitForNextFrame();
        ++frame;
        run.framesDone = frame;
        pressEscAfter(frame);
    }

    sdlfront::captureMouse(false);
    sdlfront::updateClock();
    const int status = endRun(frame);
    sdlfront::close();
    return status;
}
#endif

}  // namespace

int runDemo(const AppOptions& o) {
    if (!prepare(o)) {
        return 2;
    }
    windowMode = false;
    return o.headless ? runHeadless(o) : runWindow(o);
}

}  // namespace app
