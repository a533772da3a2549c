#include "frontend/session/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/common/finish.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/common/gif_recorder.h"
#include "frontend/common/output_names.h"
#include "frontend/common/recorder.h"
#include "frontend/common/screenshot.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/headless_host.h"
#include "frontend/session/state_hash.h"
#include "input/scan_codes.h"
#include "util/extended.h"
#include "platform/devices.h"

namespace session {

namespace {

// The session whose files a fatal exit must finish (the finisher takes no
// argument: one session runs at a time).
Session* active = nullptr;

void say(const Session& s, const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", s.config.programName.c_str(), line.c_str());
}

void reportFailure(Session& s, const std::string& error) {
    say(s, error);
    s.writeFailed = true;
}

void endGif(Session& s) {
    std::string error;
    if (common::gifRecording()) {
        if (!common::gifFinish(pc::clock.nanos, error)) {
            reportFailure(s, error);
        }
        if (s.host.gifChanged != nullptr) {
            s.host.gifChanged(false);
        }
    }
}

// The capture put in place (keep) or removed, and said when it was one the
// run was not asked for from the start (the window's).
void endCapture(Session& s, bool keep, const std::string& why = "") {
    if (s.capture == nullptr) {
        return;
    }
    const std::shared_ptr<common::Capture> c = std::move(s.capture);
    const std::string path = c->path();
    const bool asked = path == s.config.videoPath;
    std::string error;
    if (!keep) {
        c->abandon();
        reportFailure(s, path + ": removed, not written: " + why);
    } else if (!c->finish(error)) {
        reportFailure(s, error);
    } else if (!asked) {
        say(s, "saved " + path);
    }
    if (s.host.captureChanged != nullptr) {
        s.host.captureChanged(false);
    }
}

// Why the run's captures are not kept, or "" when they are.
std::string captureSpoiled(const Session& s) {
    if (s.diverged) {
        return "the replay diverges at frame " + std::to_string(s.divergedAt);
    }
    if (s.outputGone) {
        return "the run ended early, after " + std::to_string(s.frame) + " frames";
    }
    if (s.stopping) {
        return "the run was stopped after " + std::to_string(s.frame) + " frames";
    }
    return {};
}

void finishRecording(Session& s) {
    std::string error;
    if (!common::recording()) {
        return;
    }
    if (s.config.recordPath.empty()) {
        common::recordStop();
    } else if (!common::recordFinish(s.config.recordPath, error)) {
        reportFailure(s, error);
    }
}

// Files asked for frames the run never reached (Esc came sooner).
void reportUnreached(Session& s) {
    for (const auto* list : {&s.config.screenshots, &s.config.dumps}) {
        for (const FrameFile& f : *list) {
            if (f.frame >= s.frame) {
                reportFailure(s, f.path + ": not written, the run ended after " + std::to_string(s.frame) +
                                     " frames");
            }
        }
    }
}

// Run when the program ends itself (a fatal exit): the GIF is closed
// properly with what it has, the recording written, the files never
// reached named, and the exit status says when any file asked for is
// missing.
void finishOnExit() {
    if (active == nullptr) {
        return;
    }
    Session& s = *active;
    active = nullptr;
    endCapture(s, false, "the run ended in a fatal error after " + std::to_string(s.frame) + " frames");
    if (s.config.gifIsCapture) {
        common::gifAbandon();
    }
    endGif(s);
    common::recordLine("end " + std::to_string(s.frame));
    finishRecording(s);
    reportUnreached(s);
    if (s.writeFailed) {
        common::noteUnwrittenFiles();
    }
}

// The recording's header: what made it, the start, the data files as the
// program is about to read them (from the current directory).
void startRecording(const Session& s) {
    common::recordStart(s.startTicks, "softbody-recording " + std::to_string(headless::RECORDING_VERSION) +
                                          "\nprogram " + s.config.programVersion + "\narithmetic " +
                                          EXTENDED_ARITHMETIC + "\n");
    for (const char* name : DEMO_FILES) {
        uint64_t hash = 0;
        if (fileHash(name, hash)) {
            common::recordLine(std::string("data ") + name + " " + headless::hashText(hash));
        }
    }
}

void recordCheck(const Session& s) {
    if (common::recording()) {
        common::recordLine("check " + std::to_string(s.frame) + " " + headless::hashText(stateHash()));
    }
}

// The recording's last lines: the state it ended in (unless the last check
// holds it already) and its end.
void recordTheEnd(const Session& s) {
    if (common::recording()) {
        if (s.frame % CHECK_EVERY_FRAMES != 0 || s.frame == 0) {
            recordCheck(s);
        }
        common::recordLine("end " + std::to_string(s.frame));
    }
}

// A recording never grows past what a script may hold, so that the program
// always reads what it wrote: a full one ends here, written whole (its last
// check and its end take the room kept for them), and the rest of the run
// is not recorded.
void endRecordingWhenFull(Session& s) {
    constexpr size_t END_ROOM = 64;  // "check 4294967295 HASH\n" and "end 4294967295\n"
    if (!common::recording() || common::recordedLength() + END_ROOM <= s.config.recordLimit) {
        return;
    }
    recordTheEnd(s);
    if (!s.config.recordPath.empty()) {
        say(s, s.config.recordPath + ": the recording is full (" + std::to_string(s.config.recordLimit) +
                   " bytes, the most a script may hold): it ends after " + std::to_string(s.frame) +
                   " frames, and the rest of the run is not recorded");
    }
    finishRecording(s);
}

// Power-on and the program's start-up, from the BIOS count the
// configuration gives or the host's own.
void boot(Session& s) {
    s.startTicks = s.config.startTicksKnown       ? s.config.startTicks
                   : s.host.defaultStartTicks != nullptr ? s.host.defaultStartTicks()
                                                         : 0;
    demoReset();
    s.host.powerOn(s.startTicks);
    // A recording holds one boot: the session from this start on.
    if (!s.config.recordPath.empty() || s.config.keepRecording) {
        startRecording(s);
    }
    s.frame = 0;
    s.started = true;
    s.running = true;
    active = &s;
    common::setFinisher(finishOnExit);
    demoStartup();
    std::fflush(stdout);
    if (s.host.programStarted != nullptr) {
        s.host.programStarted(s);
    }
}

// Esc goes down before the first frame for escAfter 0, and right after the
// last frame otherwise.
void pressEscAfterLastFrame(const Session& s) {
    if (s.config.escAfterGiven && s.frame == s.config.escAfter) {
        headless::pressKey(KEY_ESC);
    }
}

// A stop signal, or a standard output that can take no more, ends the run:
// a headless run by Esc, so the program ends itself; the script's later
// events (an Esc release among them) are no longer delivered.
void noticeStop(Session& s) {
    if (s.stopping) {
        return;
    }
    if (common::stopSignal() != 0) {
        s.stopping = true;
    } else if (common::standardOutputGone()) {
        s.stopping = true;
        s.outputGone = true;
        say(s, "standard output cannot be written: the run ends after " + std::to_string(s.frame) + " frames");
    }
    if (s.stopping && s.config.stopPressesEsc) {
        headless::pressKey(KEY_ESC);
    }
}

// The recording of a run that ended early: kept as what it is, never over
// an older file (common::recordFinishEarly), and said.
void finishEarlyRecording(Session& s) {
    std::string savedAs;
    std::string error;
    if (!common::recording() || s.config.recordPath.empty()) {
        return;
    }
    if (!common::recordFinishEarly(s.config.recordPath, savedAs, error)) {
        reportFailure(s, error);
    } else if (savedAs == s.config.recordPath) {
        say(s, savedAs + ": the recording of a run that ended early, after " + std::to_string(s.frame) + " frames");
    } else {
        say(s, savedAs + ": the recording of a run that ended early, after " + std::to_string(s.frame) +
                   " frames (" + s.config.recordPath + " is left as it was)");
    }
}

void deliverEventsOf(Session& s) {
    const std::vector<headless::InputEvent>& events = s.config.events;
    while (!s.stopping && s.nextEvent < events.size() && events[s.nextEvent].frame <= s.frame) {
        headless::deliverEvent(events[s.nextEvent]);
        ++s.nextEvent;
    }
}

// After the frame's last step: what was asked of it.
void writeFrameFiles(Session& s) {
    std::string error;
    for (const FrameFile& f : s.config.screenshots) {
        if (f.frame == s.frame &&
            !common::writeFramePng(f.path, {false, s.config.screenshotScale, s.config.screenshotAspect}, error)) {
            reportFailure(s, error);
        }
    }
    for (const FrameFile& f : s.config.dumps) {
        if (f.frame == s.frame && !common::writeStateDump(f.path, Camera, error)) {
            reportFailure(s, error);
        }
    }
    if (s.frame >= s.config.gifFrom && s.frame < s.config.captureTo) {
        common::gifAddFrame(pc::clock.nanos);
    }
    if (s.capture != nullptr && s.frame >= s.captureFrom && s.frame < s.config.captureTo) {
        static common::ShownFrame shown;
        common::frameAsShown(shown);
        if (!s.capture->add(shown)) {
            std::string failure;
            s.capture->finish(failure);  // the writer's fault, the file removed
            s.capture.reset();
            reportFailure(s, failure);
            if (s.host.captureChanged != nullptr) {
                s.host.captureChanged(false);
            }
        }
    }
}

// A replay's checks of the state after the frames run so far: false once
// one differs (said in one line, and the run ends).
bool verifyChecks(Session& s) {
    const std::vector<headless::RecordingCheck>& checks = s.config.checks;
    while (s.nextCheck < checks.size() && checks[s.nextCheck].frame < s.frame) {
        ++s.nextCheck;  // a frame this run passed without stopping at it
    }
    if (s.nextCheck == checks.size() || checks[s.nextCheck].frame != s.frame) {
        return true;
    }
    const headless::RecordingCheck& c = checks[s.nextCheck++];
    const uint64_t now = stateHash();
    if (now == c.hash) {
        ++s.checksEqual;
        return true;
    }
    if (!s.diverged) {
        std::fprintf(stderr, "%s: the run diverges at frame %u: the recording has state %s, this run %s\n",
                     s.config.replayName.c_str(), c.frame, headless::hashText(c.hash).c_str(),
                     headless::hashText(now).c_str());
        s.diverged = true;
        s.divergedAt = c.frame;
    }
    if (s.config.stopAtDivergence) {
        s.running = false;
        return false;
    }
    return true;
}

void headlessPowerOn(uint32_t startTicks) { headless::start(startTicks); }

void headlessBeginFrame(Session& s) { headless::advanceTo(frameSlotNanos(s.frame, s.config.fps)); }

}  // namespace

const Host HEADLESS_HOST = [] {
    Host h;
    h.powerOn = headlessPowerOn;
    h.beginFrame = headlessBeginFrame;
    return h;
}();

uint64_t frameSlotNanos(uint32_t frame, uint32_t fps) {
    return fps == 0 ? 0 : static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / fps;
}

bool open(Session& s, Config config, const Host& host, std::string& error) {
    s = Session{};
    s.config = std::move(config);
    s.host = host;
    if (!s.config.videoPath.empty()) {
        s.capture = common::Capture::start(s.config.videoPath, s.config.video, error);
        if (s.capture == nullptr) {
            return false;
        }
        s.captureFrom = s.config.gifFrom;
    }
    if (!s.config.gifPath.empty() && !common::gifStart(s.config.gifPath, error)) {
        s.capture.reset();
        return false;
    }
    return true;
}

void start(Session& s) {
    boot(s);
    pressEscAfterLastFrame(s);
    noticeStop(s);
}

bool step(Session& s) {
    if (!s.running) {
        return false;
    }
    if (s.quiet) {
        headlessBeginFrame(s);
    } else {
        s.host.beginFrame(s);
    }
    deliverEventsOf(s);
    pc::serviceInterrupts();
    noticeStop(s);
    const bool stop = (s.stopping && !s.config.stopPressesEsc) ||
                      (s.host.quitRequested != nullptr && s.host.quitRequested()) || !demoRunning();
    common::recordInputOf(s.frame);
    endRecordingWhenFull(s);
    if (stop) {
        s.running = false;
        return false;
    }
    demoFrame();
    if (!s.quiet) {
        writeFrameFiles(s);
        if (s.host.endFrame != nullptr) {
            s.host.endFrame(s);
        }
    }
    ++s.frame;
    if (s.frame % CHECK_EVERY_FRAMES == 0) {
        recordCheck(s);
        endRecordingWhenFull(s);
    }
    if (!verifyChecks(s)) {
        return true;  // the frame ran; the next step finds the run ended
    }
    pressEscAfterLastFrame(s);
    noticeStop(s);
    return true;
}

int finish(Session& s) {
    if (!s.started) {
        return s.writeFailed ? 1 : 0;
    }
    s.running = false;
    s.started = false;
    if (s.host.beforeShutdown != nullptr) {
        s.host.beforeShutdown();
    }
    // The state the run ended in, before shutdown clears the screen.
    if (!s.diverged) {
        verifyChecks(s);
    }
    recordTheEnd(s);
    demoShutdown();
    active = nullptr;
    common::setFinisher(nullptr);
    reportUnreached(s);
    if (s.outputGone) {
        finishEarlyRecording(s);
    } else {
        finishRecording(s);
    }
    // Script events for frames the run never reached: said, not an error
    // (a script may well be longer than the run asked for).
    const headless::LateEvents late = headless::eventsAfter(s.config.events, s.frame);
    if (late.count > 0 && !s.config.inputName.empty() && !s.diverged) {
        say(s, headless::describeEventsAfter(s.config.inputName, late, s.frame));
    }
    std::string error;
    const std::string spoiled = captureSpoiled(s);
    if (s.capture != nullptr && s.capture->framesAdded() == 0 && spoiled.empty()) {
        endCapture(s, false, "the run ended after " + std::to_string(s.frame) + " frames, before frame " +
                                 std::to_string(s.captureFrom));
    }
    endCapture(s, spoiled.empty(), spoiled);
    if (s.config.gifIsCapture && !spoiled.empty() && common::gifRecording()) {
        common::gifAbandon();
        reportFailure(s, s.config.gifPath + ": removed, not written: " + spoiled);
    }
    if (!common::gifFinish(pc::clock.nanos, error)) {
        reportFailure(s, error);
    }
    std::fflush(stdout);
    if (!s.config.replayName.empty() && !s.diverged) {
        if (s.stopping) {
            std::fprintf(stderr, "%s: stopped after %u frames, %u checks so far, all equal\n",
                         s.config.replayName.c_str(), s.frame, s.checksEqual);
        } else {
            std::fprintf(stderr, "%s: %u frames, %u checks, all equal\n", s.config.replayName.c_str(), s.frame,
                         s.checksEqual);
        }
    }
    return s.writeFailed || s.diverged || s.outputGone ? 1 : 0;
}

int run(Session& s) {
    start(s);
    while (step(s)) {
    }
    return finish(s);
}

void restart(Session& s) {
    endGif(s);
    endCapture(s, true);
    // A recording holds one boot: this one's is written whole, ending here,
    // and the next goes beside it under a numbered name.
    if (!s.config.recordPath.empty() && common::recording()) {
        recordTheEnd(s);
        const std::string ended = s.config.recordPath;
        finishRecording(s);
        // NAME.EXT gives NAME-NNNN.EXT (a name without an extension, .rec).
        const size_t slash = ended.find_last_of('/');
        const size_t dot = ended.find_last_of('.');
        const bool dotted = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
        const std::string stem = dotted ? ended.substr(0, dot) : ended;
        const std::string ext = dotted ? ended.substr(dot + 1) : "rec";
        s.config.recordPath = common::takeNumberedName(s.recordings, stem, ext,
                                                       [](const std::string& name) {
                                                           std::error_code ec;
                                                           return std::filesystem::exists(name, ec);
                                                       });
        say(s, ended + ": the recording ends at the restart, after " + std::to_string(s.frame) +
                   " frames; the new start is recorded into " + s.config.recordPath);
    }
    // A reboot is no longer the recording being replayed: its checks stop.
    s.nextCheck = s.config.checks.size();
    s.config.replayName.clear();
    boot(s);
    pressEscAfterLastFrame(s);
}

void toggleGif(Session& s, const std::string& path) {
    if (common::gifRecording()) {
        endGif(s);
        return;
    }
    std::string error;
    if (common::gifStart(path, error)) {
        if (s.host.gifChanged != nullptr) {
            s.host.gifChanged(true);
        }
        say(s, "recording " + path);
    } else {
        say(s, error);
    }
}

void toggleCapture(Session& s, const std::string& path, const common::CaptureSettings& settings) {
    if (s.capture != nullptr) {
        endCapture(s, true);
        return;
    }
    std::string error;
    s.capture = common::Capture::start(path, settings, error);
    if (s.capture == nullptr) {
        say(s, error);
        return;
    }
    s.captureFrom = 0;
    if (s.host.captureChanged != nullptr) {
        s.host.captureChanged(true);
    }
    say(s, "recording " + path);
}

void takeSnapshot(const Session& s, Snapshot& snapshot) {
    ::takeSnapshot(snapshot.program);
    snapshot.lastActivity = headless::lastActivityNanos();
    snapshot.frame = s.frame;
    snapshot.nextEvent = s.nextEvent;
    snapshot.nextCheck = s.nextCheck;
    snapshot.checksEqual = s.checksEqual;
    snapshot.recordedLength = common::recordedLength();
}

void restoreSnapshot(Session& s, const Snapshot& snapshot) {
    ::restoreSnapshot(snapshot.program);
    headless::setLastActivityNanos(snapshot.lastActivity);
    s.frame = snapshot.frame;
    s.nextEvent = snapshot.nextEvent;
    s.nextCheck = snapshot.nextCheck;
    s.checksEqual = snapshot.checksEqual;
    s.running = true;
    common::cutRecording(snapshot.recordedLength);
}

void takeOver(Session& s) {
    s.config.events.resize(s.nextEvent);
    s.config.checks.clear();
    s.nextCheck = 0;
    s.config.replayName.clear();
    // It ends when the user ends it, not where the recording did.
    s.config.escAfterGiven = false;
}

void queueEvents(Session& s, const std::vector<headless::InputEvent>& events) {
    if (events.empty()) {
        return;
    }
    const headless::ByFrame byFrame;
    std::vector<headless::InputEvent>& queue = s.config.events;
    const size_t queued = queue.size();
    queue.insert(queue.end(), events.begin(), events.end());
    const auto added = queue.begin() + static_cast<std::ptrdiff_t>(queued);
    // The new events by frame (a script's come so already), then merged
    // into the undelivered ones, which are in that order too.  Both are
    // stable: the events of one frame keep their order, after those queued
    // before.  Of the undelivered events only those of frames after the
    // first new one move; input that comes in frame order moves none.
    if (!std::is_sorted(added, queue.end(), byFrame)) {
        std::stable_sort(added, queue.end(), byFrame);
    }
    const auto undelivered = queue.begin() + static_cast<std::ptrdiff_t>(s.nextEvent);
    std::inplace_merge(std::upper_bound(undelivered, added, *added, byFrame), added, queue.end(), byFrame);
}

}  // namespace session
