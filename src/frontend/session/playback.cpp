/*
 * Moves a session to a chosen frame by restoring a snapshot and stepping quietly, and works out
 * how many frames a display slot runs. noteFrame fills the timeline as frames run, during seek and
 * survey too, and seek picks its start from it. A live session, known by its empty replayName,
 * gets its event list rebuilt and its later snapshots dropped; a replay keeps both.
 */
#include "frontend/session/playback.h"

#include <algorithm>
#include <string>

#include "frontend/common/recorder.h"
#include "frontend/headless/script.h"

namespace session {

namespace {

// A live session re-runs its past from its own recording: the events it
// recorded before `frame`, then those its script still holds from `frame`
// on.  The recording's text is read as --input would read it.
void inputFromRecording(Session& s, uint32_t frame, uint32_t from) {
    std::vector<headless::InputEvent> recorded;
    std::string error;
    headless::RecordingInfo info;
    if (!headless::parseScript(common::recordedScript(), "recording", recorded, error, &info)) {
        recorded.clear();
    }
    std::erase_if(recorded, [frame](const headless::InputEvent& e) { return e.frame >= frame; });
    std::vector<headless::InputEvent>& events = s.config.events;
    std::erase_if(events, [frame](const headless::InputEvent& e) { return e.frame < frame; });
    // The recorded events left lie before frame and the script's at or after it, so joining them
    // keeps frame order. For frame 100, recorded 20, 80, 130 and script 90, 150 give 20, 80, 150.
    events.insert(events.begin(), recorded.begin(), recorded.end());
    s.nextEvent = static_cast<size_t>(
        std::find_if(events.begin(), events.end(), [from](const headless::InputEvent& e) { return e.frame >= from; }) -
        events.begin());
}

}  // namespace

const Snapshot* snapshotBefore(const Timeline& t, uint32_t frame) {
    const Snapshot* best = nullptr;
    for (const auto& snap : t.snapshots) {
        if (snap->frame > frame) {
            break;
        }
        best = snap.get();
    }
    return best;
}

void noteFrame(const Session& s, Timeline& t) {
    t.furthest = std::max(t.furthest, s.frame);
    // A re-run frame that the list already reaches past gets no second snapshot, which keeps the
    // list rising for snapshotBefore's early stop.
    if (s.frame % t.spacing != 0 || (!t.snapshots.empty() && t.snapshots.back()->frame >= s.frame)) {
        return;
    }
    auto snap = std::make_unique<Snapshot>();
    takeSnapshot(s, *snap);
    t.snapshots.push_back(std::move(snap));
    if (t.snapshots.size() > MAX_SNAPSHOTS) {
        // Doubling a spacing of 100 keeps frames 200 and 400 and drops 100 and 300.
        t.spacing *= 2;
        std::erase_if(t.snapshots, [&t](const std::unique_ptr<Snapshot>& p) { return p->frame % t.spacing != 0; });
    }
}

void forgetAfter(Timeline& t, uint32_t frame) {
    std::erase_if(t.snapshots, [frame](const std::unique_ptr<Snapshot>& p) { return p->frame > frame; });
    t.furthest = frame;
    t.recorded.clear();
}

bool seek(Session& s, Timeline& t, uint32_t frame) {
    const bool live = s.config.replayName.empty();
    const Snapshot* from = snapshotBefore(t, frame);
    // Copied before restoreSnapshot cuts the recording short.
    if (!live && common::recording() && common::recordedLength() > t.recorded.size()) {
        t.recorded = common::recordedScript();
    }
    if (frame < s.frame || (from != nullptr && from->frame > s.frame)) {
        if (from == nullptr) {
            return false;
        }
        if (live) {
            // The frames re-run take their input from the recording, which
            // the restore cuts back to the snapshot's moment.
            inputFromRecording(s, frame, from->frame);
            // restoreSnapshot sets nextEvent to an index into the old event list, so the new one
            // is carried across it.
            const size_t next = s.nextEvent;
            restoreSnapshot(s, *from);
            s.nextEvent = next;
        } else {
            const bool ahead = from->frame > s.frame;
            restoreSnapshot(s, *from);
            // The restore can only cut the recording, so a jump ahead puts back the text up to the
            // snapshot.
            if (ahead && common::recording()) {
                common::restoreRecordedScript(t.recorded.substr(0, from->recordedLength));
            }
        }
    } else if (live) {
        inputFromRecording(s, frame, s.frame);
    }
    s.quiet = true;
    bool reached = true;
    while (s.frame < frame) {
        if (!step(s)) {
            reached = false;
            break;
        }
        noteFrame(s, t);
    }
    s.quiet = false;
    if (live) {
        // A new branch: what the timeline knew past this frame is gone.
        forgetAfter(t, s.frame);
    }
    return reached;
}

uint32_t survey(Session& s, Timeline& t) {
    const uint32_t start = s.frame;
    s.quiet = true;
    while (step(s)) {
        noteFrame(s, t);
    }
    s.quiet = false;
    const uint32_t end = s.frame;
    // The way back needs a snapshot at or before start; its restore also sets running again, which
    // the last step cleared.
    seek(s, t, start);
    return end;
}

uint32_t framesThisSlot(Playback& p) {
    if (p.paused) {
        return 0;
    }
    if (p.speedLog2 >= 0) {
        return 1u << p.speedLog2;
    }
    // At speed -2 a slot adds 2 eighths, so one frame runs every four slots. The remainder stays
    // for the next slot, and a pause leaves it untouched.
    p.eighths += 8u >> -p.speedLog2;
    const uint32_t frames = p.eighths / 8;
    p.eighths %= 8;
    return frames;
}

}  // namespace session
