// Playback of a session: going back and forth in it, at a chosen speed,
// paused and stepped, for the replay viewer and the window's rewind.
//
// A timeline keeps snapshots of the session (session.h) every so many
// frames of the current boot, at most MAX_SNAPSHOTS of them: when they are
// all taken, every other one is dropped and the spacing doubles, so memory
// stays bounded however long the run (MAX_SNAPSHOTS snapshots, about
// 150 KB each) while any frame is reached from the nearest snapshot before
// it by re-running at most one spacing of frames, quietly (nothing shown or
// written).  The input of those frames comes from the session's script: a
// replay's recording, or, for a live run, its own recording so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/session/session.h"

namespace session {

constexpr size_t MAX_SNAPSHOTS = 64;
// The first spacing: two seconds of frames.
constexpr uint32_t FIRST_SNAPSHOT_SPACING = 2 * FRAMES_PER_SECOND;

struct Timeline {
    std::vector<std::unique_ptr<Snapshot>> snapshots;  // by frame, rising
    uint32_t spacing = FIRST_SNAPSHOT_SPACING;
    uint32_t furthest = 0;  // the furthest frame the session has reached
    // A replay's recording as far as it has been made: a seek back cuts
    // the session's, a seek ahead past a snapshot puts its part back.
    std::string recorded;
};

// What the timeline knew past `frame` is no longer the run's (a live run
// went back, a replay was taken over).
void forgetAfter(Timeline& t, uint32_t frame);

// The snapshot a seek to `frame` starts from: the last at or before it;
// nullptr when there is none.
const Snapshot* snapshotBefore(const Timeline& t, uint32_t frame);

// After each frame the session runs: a snapshot when the frame is due one.
void noteFrame(const Session& s, Timeline& t);

// The session's state after `frame` frames: from the nearest snapshot at or
// before it (or from where the session stands, when that is nearer), then
// quiet steps.  A live session's own recording gives the input of the
// frames re-run, and what it recorded after `frame` is dropped: the run
// goes on from there as a new branch.  False when the run ended before
// reaching it (the session then stands where it ended).
bool seek(Session& s, Timeline& t, uint32_t frame);

// The run to its end, quietly, noting snapshots and verifying checks on the
// way (a viewer's look at the whole recording before it plays); then back
// to where it stood.  The frame it ended at.
uint32_t survey(Session& s, Timeline& t);

// Speed: 2^speedLog2 frames a display slot, from 1/8 (-3) to 8 (3).
constexpr int MIN_SPEED_LOG2 = -3;
constexpr int MAX_SPEED_LOG2 = 3;

struct Playback {
    bool paused = false;
    int speedLog2 = 0;
    uint32_t eighths = 0;  // frames owed, in eighths, at speeds under 1
};

// How many frames the next display slot runs: 0 while paused.
uint32_t framesThisSlot(Playback& p);

}  // namespace session
