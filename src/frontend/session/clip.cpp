/*
 * Renders past frames again by running the program's single global state under a second session
 * that takes turns with the live one. startClip chooses the snapshot and the input and opens the
 * capture, continueClip swaps the two states for a turn, and finishClip runs the turns still owed
 * and closes the capture. A non-null capture marks a clip as active, and clip.at carries its
 * progress between turns.
 */
#include "frontend/session/clip.h"

#include <algorithm>

#include "frontend/common/frame_rgb.h"
#include "frontend/common/recorder.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "platform/devices.h"

namespace session {

namespace {

// The clip's state put back without touching the live run's recording
// (restoreSnapshot would cut it back to the snapshot's length).
void enterClip(Clip& clip) {
    ::restoreSnapshot(clip.at.program);
    headless::setLastActivityNanos(clip.at.lastActivity);
    Session& r = clip.run;
    r.frame = clip.at.frame;
    r.nextEvent = clip.at.nextEvent;
    r.nextCheck = 0;
    r.checksEqual = 0;
    r.running = true;
    r.quiet = true;
    // The clip's frames are no input of the run's.
    pc::inputLog.on = false;
}

}  // namespace

bool clipActive(const Clip& clip) { return clip.capture != nullptr; }

bool startClip(Clip& clip, const Session& s, const Timeline& t, uint32_t frames, const std::string& path,
               const common::CaptureSettings& settings, std::string& error) {
    if (clipActive(clip)) {
        error = "a clip is being saved already (" + clip.capture->path() + ")";
        return false;
    }
    if (s.frame == 0) {
        error = "no frame to save yet";
        return false;
    }
    // Stops at the boot instead of wrapping: for 300 frames, s.frame 1000 gives 700 and s.frame
    // 200 gives 0.
    const uint32_t first = s.frame > frames ? s.frame - frames : 0;
    const Snapshot* from = nullptr;
    for (const auto& snap : t.snapshots) {
        if (snap->frame <= first) {
            from = snap.get();
        }
    }
    if (from == nullptr) {
        error = "no snapshot of the run before frame " + std::to_string(first);
        return false;
    }
    std::vector<headless::InputEvent> events;
    headless::RecordingInfo info;
    if (!common::recording()) {
        error = "the run keeps no recording to render it from";
        return false;
    }
    if (!headless::parseScript(common::recordedScript(), "recording", events, error, &info)) {
        error = "the run's recording cannot be read back: " + error;
        return false;
    }
    std::erase_if(events, [&s](const headless::InputEvent& e) { return e.frame >= s.frame; });
    Config config;
    // frameSlotNanos returns 0 for a rate of 0, which would put every clip frame at time 0.
    config.fps = s.config.fps == 0 ? FRAMES_PER_SECOND : s.config.fps;
    config.events = std::move(events);
    config.stopPressesEsc = false;
    config.programName = s.config.programName;
    clip.run = Session{};
    clip.run.config = std::move(config);
    clip.run.host = HEADLESS_HOST;
    clip.run.startTicks = s.startTicks;
    clip.run.started = true;
    clip.at = *from;
    const std::vector<headless::InputEvent>& queued = clip.run.config.events;
    // The snapshot's own index counts into the live session's event list, so the place in this one
    // is found by frame: events at 10, 50 and 90 with a snapshot at 60 give 2.
    clip.at.nextEvent = static_cast<size_t>(
        std::find_if(queued.begin(), queued.end(),
                     [&](const headless::InputEvent& e) { return e.frame >= clip.at.frame; }) -
        queued.begin());
    clip.first = first;
    clip.end = s.frame;
    clip.capture = common::Capture::start(path, settings, error);
    return clip.capture != nullptr;
}

bool continueClip(Clip& clip, Session& s, std::chrono::nanoseconds budget) {
    if (!clipActive(clip)) {
        return false;
    }
    if (clip.at.frame >= clip.end) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + budget;
    Snapshot live;
    takeSnapshot(s, live);
    enterClip(clip);
    static common::ShownFrame shown;
    while (clip.run.frame < clip.end && std::chrono::steady_clock::now() < until) {
        // Frames before first are run only to reach it and are not added, so a full capture does
        // not hold them up.
        if (clip.run.frame >= clip.first && !clip.capture->hasRoom()) {
            break;
        }
        if (!step(clip.run)) {
            clip.end = clip.run.frame;  // the program ended itself sooner than the run did
            break;
        }
        // step has already counted the frame it ran: with first 700, frame 700 is added when the
        // counter reads 701.
        if (clip.run.frame > clip.first) {
            common::frameAsShown(shown);
            clip.capture->add(shown);
        }
    }
    // Saved before the live state returns, as both sessions share the program's state. Restoring
    // live also cuts off check lines the clip's steps added to the recording.
    takeSnapshot(clip.run, clip.at);
    restoreSnapshot(s, live);
    return clip.at.frame < clip.end;
}

bool clipReady(const Clip& clip) {
    return clipActive(clip) && clip.at.frame >= clip.end && clip.capture->caughtUp();
}

bool finishClip(Clip& clip, Session& s, std::string& error) {
    if (!clipActive(clip)) {
        error = "no clip is being saved";
        return false;
    }
    // A turn that finds no room ends early and is repeated; a failed capture ends the wait.
    while (clip.at.frame < clip.end && !clip.capture->failed()) {
        continueClip(clip, s, std::chrono::milliseconds(100));
    }
    const bool ok = clip.capture->finish(error);
    // Cleared on failure too, so that another clip can start.
    clip.capture.reset();
    clip.run = Session{};
    return ok;
}

}  // namespace session
