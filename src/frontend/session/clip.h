// A clip of the run's recent past (the window's Shift+F12): the last
// frames up to now rendered again into a capture from the session's own
// recording and the timeline's snapshots, a few frames at a time between
// the frames of the run, which goes on meanwhile.
//
// The clip has a session of its own, whose input is the recording's events
// as they stood when the clip was asked for, started from the timeline's
// snapshot at or before its first frame (a copy: the timeline may move on
// or be cleared meanwhile).  Each turn puts the live session aside (a
// snapshot of it), puts the clip's state back, steps the clip's frames
// quietly, hands those of the clip to the capture, keeps where it got to
// and puts the live session back exactly as it stood.  Nothing of the live
// run changes: its recording, its timeline and its files are not touched
// (the clip's frames record no input).  The compression is the capture's
// own thread's; a turn stops when its time is up or the capture has no
// room, so the run's frame rate holds however slow the encoder.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "frontend/common/capture.h"
#include "frontend/session/playback.h"
#include "frontend/session/session.h"

namespace session {

// The length of the clip Shift+F12 saves: 30 seconds of frames.
constexpr uint32_t CLIP_FRAMES = 30 * FRAMES_PER_SECOND;

struct Clip {
    Session run;        // the clip's session: the recording's input, quiet
    Snapshot at;        // where it stands between two turns
    uint32_t first = 0; // the clip holds frames first to end - 1
    uint32_t end = 0;
    std::shared_ptr<common::Capture> capture;
};

// The clip is being rendered or written.
bool clipActive(const Clip& clip);

// Starts a clip of the `frames` frames before s.frame (all of them since
// the boot when there are fewer) into path.  False with one line in error
// (nothing to render yet, a capture that cannot start).
bool startClip(Clip& clip, const Session& s, const Timeline& t, uint32_t frames, const std::string& path,
               const common::CaptureSettings& settings, std::string& error);

// One turn: frames of the clip for at most `budget`, the live session s
// put back as it stood.  True while frames remain to be rendered.
bool continueClip(Clip& clip, Session& s, std::chrono::nanoseconds budget);

// Every frame is rendered and the capture has written them: finishClip
// will not wait.
bool clipReady(const Clip& clip);

// Renders what remains (waiting on the capture as it must), then closes
// the file and puts it in place.  False with one line in error (the file
// is removed then).
bool finishClip(Clip& clip, Session& s, std::string& error);

}  // namespace session
