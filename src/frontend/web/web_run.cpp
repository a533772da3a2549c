#include "frontend/web/web_run.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "frontend/common/finish.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/recording.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#include "input/scan_codes.h"
#include "platform/devices.h"

namespace webfront {

namespace {

// The page's run: the session every host drives, on the headless host's
// virtual clock.  The page feeds the machine between calls.
session::Session run;

}  // namespace

void start(uint32_t startTicks) {
    session::Config config;
    config.startTicksKnown = true;
    config.startTicks = startTicks;
    std::string error;
    // No file is asked of the page's session, so there is nothing to open.
    session::open(run, config, session::HEADLESS_HOST, error);
    session::start(run);
}

bool step() {
    if (!run.running) {
        return false;
    }
    const bool ran = session::step(run);
    if (!ran) {
        session::finish(run);
    }
    std::fflush(stdout);
    return ran;
}

bool running() { return run.running; }

uint32_t framesRun() { return run.frame; }

long queueScript(std::string_view text, std::string& error) {
    std::vector<headless::InputEvent> read;
    headless::RecordingInfo recording;
    if (!readScript(text, "input", read, recording, error)) {
        return -1;
    }
    session::queueEvents(run, read);
    return static_cast<long>(read.size());
}

long replayRecording(std::string_view text, std::string& error) {
    if (!run.running) {
        error = "replay: the run has ended (restart first)";
        return -1;
    }
    if (replaying) {
        error = "replay: a recording is being replayed already (restart first)";
        return -1;
    }
    if (run.frame > 0) {
        error = "replay: " + std::to_string(run.frame) + (run.frame == 1 ? " frame has" : " frames have") +
                " run: a recording replays from the start (restart first)";
        return -1;
    }
    std::vector<headless::InputEvent> read;
    headless::RecordingInfo recording;
    if (!readScript(text, "replay", read, recording, error) || !sameDataAsRecorded(recording, error)) {
        return -1;
    }
    session::queueEvents(run, read);
    run.config.replayName = "replay";
    run.config.checks = recording.checks;
    // The run ends where the recording's did, as `--replay` ends it.
    if (recording.ended) {
        run.config.escAfterGiven = true;
        run.config.escAfter = recording.end;
        if (recording.end == 0) {
            headless::pressKey(KEY_ESC);
        }
    }
    replaying = true;
    return static_cast<long>(recording.checks.size());
}

Verdict verdict() {
    Verdict v;
    v.replaying = replaying;
    v.checks = static_cast<uint32_t>(run.config.checks.size());
    v.equal = run.checksEqual;
    v.diverged = run.diverged;
    if (run.diverged) {
        v.frame = run.divergedAt;
        for (const headless::RecordingCheck& c : run.config.checks) {
            if (c.frame == run.divergedAt) {
                v.recorded = c.hash;
                break;
            }
        }
        v.thisRun = divergedHash;
    }
    return v;
}

int endStatus() { return status; }

void keyByte(uint8_t byte) { headless::sendByte(byte); }

void mouseMotion(int dx, int dy) { headless::moveMouse(dx, dy); }

void mouseButtons(uint16_t mask) { headless::setButtons(mask); }

void renderRgba(uint8_t* out) { common::frameRgba(out); }

void noteExit() { run.running = false; }

void outOfMemory() {
    static bool ending = false;
    std::free(reserve);
    reserve = nullptr;
    if (ending) {
        // The end itself found no memory: the message is out already.
        std::_Exit(1);
    }
    ending = true;
    std::fflush(stdout);
    std::fputs("softbody: out of memory\n", stderr);
    noteExit();
    common::finishAndExit(1);
}

}  // namespace webfront
