#include "frontend/web/web_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "frontend/common/finish.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/recording.h"
#include "frontend/session/playback.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#include "input/scan_codes.h"
#include "platform/devices.h"

namespace webfront {

namespace {

// The page's run: the session every host drives, on the headless host's
// virtual clock.  The page feeds the machine between calls.
session::Session run;
int status = 0;

// A replay: given, and this run's state at the check that differed.
bool replaying = false;
bool divergenceNoted = false;
uint64_t divergedHash = 0;

// A replay's snapshots, for its seeks: taken as it runs, the first at
// frame 0.
session::Timeline timeline;

// The frame as it stood when the run ended, before the shutdown cleared
// it: what the page goes on showing.
common::ShownFrame lastShown;
bool lastKept = false;

// Memory the end of the module may need once the heap is full (the
// finisher's few strings, standard error's writes): given back first.
constexpr size_t RESERVE_BYTES = 64 * 1024;
void* reserve = std::malloc(RESERVE_BYTES);

// The new-handler, installed with the module's other globals before any
// call of the page.
struct NewHandler {
    NewHandler() { std::set_new_handler(outOfMemory); }
} newHandler;

// A fault of text's, or of the events it adds to those queued; the events
// it holds in events and the recording's lines in recording otherwise.
bool readScript(std::string_view text, const std::string& name, std::vector<headless::InputEvent>& events,
                headless::RecordingInfo& recording, std::string& error) {
    if (text.size() > headless::SCRIPT_MAX_BYTES) {
        error = name + ": too large (" + std::to_string(text.size()) + " bytes, at most " +
                std::to_string(headless::SCRIPT_MAX_BYTES) + ")";
        return false;
    }
    if (!headless::parseScript(text, name, events, error, &recording)) {
        return false;
    }
    const size_t total = run.config.events.size() + events.size();
    if (total > QUEUED_EVENTS_MAX) {
        error = name + ": too many events (" + std::to_string(total) + " in all, at most " +
                std::to_string(QUEUED_EVENTS_MAX) + ")";
        return false;
    }
    // A recording's first line names the tick its run started at: it
    // replays as recorded only in a run that started there too.
    const int64_t recordedTicks = recording.startTicks;
    if (recordedTicks >= 0 && static_cast<uint64_t>(recordedTicks) != pc::clock.startTicks) {
        error = name + ": the recording starts at tick " + std::to_string(recordedTicks) + ", this run at tick " +
                std::to_string(pc::clock.startTicks) + " (load the page with ?start-ticks=" +
                std::to_string(recordedTicks) + ")";
        return false;
    }
    return true;
}

// Each data file the recording names is the one the module reads (the
// page's, in its current directory); false with the first that is not.
bool sameDataAsRecorded(const headless::RecordingInfo& recording, std::string& error) {
    for (const headless::RecordedData& d : recording.data) {
        uint64_t hash = 0;
        if (!session::fileHash(d.name, hash)) {
            error = "replay: " + d.name + " differs from the one recorded (the page has none)";
            return false;
        }
        if (hash != d.hash) {
            error = "replay: " + d.name + " differs from the one recorded (hash " + headless::hashText(hash) +
                    ", recorded " + headless::hashText(d.hash) + ")";
            return false;
        }
    }
    return true;
}

// The check the run is due to verify at the frame it stands at, if any
// (what verifyChecks would compare next).
bool checkDueNow() {
    const std::vector<headless::RecordingCheck>& checks = run.config.checks;
    size_t next = run.nextCheck;
    while (next < checks.size() && checks[next].frame < run.frame) {
        ++next;
    }
    return next < checks.size() && checks[next].frame == run.frame;
}

// After the session's steps: a divergence's state noted, and a run that
// has just ended finished (its shutdown, its statistics, its status).
void endIfOver() {
    // The state a check that differs hashed is still the machine's after
    // the step that verified it.  The check at the run's end is verified by
    // finish, before the program's shutdown: its state is taken here first,
    // so that nothing the shutdown does can be taken for it.
    if (run.diverged && !divergenceNoted) {
        divergedHash = session::stateHash();
        divergenceNoted = true;
    }
    // A snapshot of the frame that diverged stands after the check that
    // differed: a seek from it would run on past the divergence.  The
    // replay keeps none from that frame on.
    if (run.diverged && run.divergedAt > 0) {
        session::forgetAfter(timeline, run.divergedAt - 1);
    }
    if (!run.running && run.started) {
        common::frameAsShown(lastShown);
        lastKept = true;
        const uint64_t atEnd = !run.diverged && checkDueNow() ? session::stateHash() : 0;
        status = session::finish(run);
        if (run.diverged && !divergenceNoted) {
            divergedHash = atEnd;
            divergenceNoted = true;
        }
    }
}

}  // namespace

void start(uint32_t startTicks) {
    session::Config config;
    config.startTicksKnown = true;
    config.startTicks = startTicks;
    std::string error;
    // No file is asked of the page's session, so there is nothing to open.
    session::open(run, config, session::HEADLESS_HOST, error);
    status = 0;
    replaying = false;
    divergenceNoted = false;
    divergedHash = 0;
    timeline = session::Timeline{};
    lastKept = false;
    session::start(run);
}

bool step() {
    if (!run.running) {
        return false;
    }
    const bool ran = session::step(run);
    if (ran && replaying) {
        session::noteFrame(run, timeline);
    }
    endIfOver();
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
    session::noteFrame(run, timeline);
    return static_cast<long>(recording.checks.size());
}

uint32_t seek(uint32_t frame, uint32_t most) {
    if (!replaying || run.config.replayName.empty()) {
        return run.frame;
    }
    // Back, or ahead to a snapshot past where the run stands: the snapshot
    // put back first, no frame run.  A run that had ended is going again
    // from it, and finishes again where it ends.
    const bool ended = !run.started;
    const session::Snapshot* from = session::snapshotBefore(timeline, frame);
    if (from != nullptr && (frame < run.frame || from->frame > run.frame)) {
        session::seek(run, timeline, from->frame);
        if (ended && run.running) {
            run.started = true;
            status = 0;
            lastKept = false;
        }
    }
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(frame, static_cast<uint64_t>(run.frame) + most));
    if (run.running && to > run.frame) {
        session::seek(run, timeline, to);
    }
    endIfOver();
    std::fflush(stdout);
    return run.frame;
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

void renderPicture(uint8_t* out) {
    if (run.running || !lastKept) {
        common::frameRgba(out);
        return;
    }
    common::shownRgba(lastShown, out);
}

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
