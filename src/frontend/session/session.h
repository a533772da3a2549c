// One session runs every frame of the demo, whatever drives it: the
// headless run, the window, the web page's module and the tests all step
// the same record through the same functions.
//
// A step is one pass of the frame loop:
//   the host's part of the frame (its events, its clock: the headless host
//   moves the virtual clock to the frame's slot);
//   the scripted events of this frame; the pending interrupts;
//   the stop test (a signal, a gone standard output); the Esc test;
//   the input of the frame recorded; the frame;
//   the files asked of this frame (screenshots, dumps, the GIF's frame);
//   the host's end of the frame (present, pace); Esc pressed after the
//   last frame asked for.
// A host is a handful of plain function pointers (Host below); the
// headless one is HEADLESS_HOST.  Everything that concerns the run itself
// (restart, the GIF toggled, the files and their failures, the end and its
// status) is the session's, so that every host gets it alike.
//
//   session::Session s;
//   if (!session::open(s, config, session::HEADLESS_HOST, error)) ...
//   const int status = session::run(s);    // start; while (step(s)); finish
//
// A host that wants frames one at a time (a page, a test, a viewer that
// pauses or seeks) calls start, then step as it likes, then finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/snapshot.h"
#include "frontend/common/capture.h"
#include "frontend/common/output_names.h"
#include "frontend/headless/script.h"
#include "platform/devices.h"

namespace session {

// The VGA's mode 13h refresh: the demo's frame rate, and the rate at which
// the virtual clock of a headless run (and of the page) hands out frames.
constexpr uint32_t FRAMES_PER_SECOND = pc::REFRESH_HZ;

// A file asked of one frame, written after that frame has run.
struct FrameFile {
    uint32_t frame = 0;
    std::string path;
};

// What a session is asked to do; the host decides nothing of it.
struct Config {
    // Frame k of a virtual clock begins at k / fps seconds; the window paces
    // its real clock to the same slots (0 there: unpaced).
    uint32_t fps = FRAMES_PER_SECOND;
    // The BIOS count at power-on; without it the host's own (the window's
    // ticks since local midnight, the headless host's 0).
    bool startTicksKnown = false;
    uint32_t startTicks = 0;
    // Scripted input, ordered by frame (as headless::loadScript gives it),
    // and the name its faults and late events are reported under (empty:
    // late events are not reported).
    std::vector<headless::InputEvent> events;
    std::string inputName;
    // Esc goes down after this many frames (before the first for 0).
    bool escAfterGiven = false;
    uint32_t escAfter = 0;
    std::vector<FrameFile> screenshots;
    // The screenshots' scale (1 to common::SCREENSHOT_MAX_SCALE) and their
    // pHYs of 4:3 pixels (frontend/common/screenshot.h).
    uint32_t screenshotScale = 1;
    bool screenshotAspect = false;
    std::vector<FrameFile> dumps;
    std::string gifPath;     // empty: no GIF from the start
    uint32_t gifFrom = 0;    // the GIF's first frame; the frames before it are not written
    // A capture of the run (frontend/common/capture.h) from frame gifFrom
    // on: an animated PNG, an MP4 or a WebM (a GIF is gifPath's).
    std::string videoPath;   // empty: none
    common::CaptureSettings video;
    // The GIF's and the capture's frames end before this one.
    uint32_t captureTo = UINT32_MAX;
    // The GIF is what --video asked for: like a capture, it is removed
    // rather than kept when the run fails (a replay that diverges, a stop).
    bool gifIsCapture = false;
    std::string recordPath;  // empty: no recording of the input
    // The recording is kept in memory even without recordPath (a window's
    // rewind re-runs the past from it).
    bool keepRecording = false;
    // The most a recording holds, as a script may: a recording that reaches
    // it ends there, written whole.
    size_t recordLimit = headless::SCRIPT_MAX_BYTES;
    // A recording being replayed: the name its messages give, and its check
    // lines, verified as the run reaches their frames.  The first state
    // that differs ends the run.
    std::string replayName;
    std::vector<headless::RecordingCheck> checks;
    // A viewer goes on past a divergence (marked in divergedAt) to show it.
    bool stopAtDivergence = true;
    // What made the recording --record writes: "softbody 0.1.0".
    std::string programVersion = "softbody";
    // A stop signal or a gone standard output presses Esc, as a headless
    // run's way to end (the window's host ends the run by its quit instead).
    bool stopPressesEsc = true;
    // The front of every message the session prints.
    std::string programName = "softbody";
};

struct Session;

// The operations that differ from host to host.  Only powerOn and
// beginFrame are required; a null entry does nothing (or, for
// defaultStartTicks and quitRequested, gives 0 and false).
struct Host {
    // Every device at power-on with the BIOS count at startTicks, the clock
    // at 0.
    void (*powerOn)(uint32_t startTicks) = nullptr;
    // The BIOS count when the configuration names none.
    uint32_t (*defaultStartTicks)() = nullptr;
    // The program has run its start-up (at the start and after a restart).
    void (*programStarted)(Session&) = nullptr;
    // The host's events and clock for the frame about to run (the session's
    // `frame`).  The window's also carries out its keys' requests here
    // (restart, toggleGif).
    void (*beginFrame)(Session&) = nullptr;
    // The user asked the host to end the run (a window closed).
    bool (*quitRequested)() = nullptr;
    // After the frame and its files: present it, pace to the next slot.
    void (*endFrame)(Session&) = nullptr;
    // The GIF recording started (true) or ended (false).
    void (*gifChanged)(bool on) = nullptr;
    // A capture (toggleCapture, or --video) started (true) or ended.
    void (*captureChanged)(bool on) = nullptr;
    // The run is over, before the program's shutdown prints its statistics.
    void (*beforeShutdown)() = nullptr;
};

// The headless host: the virtual clock, frame k at k / fps seconds; no
// events of its own, nothing presented, no pacing.
extern const Host HEADLESS_HOST;

struct Session {
    Config config;
    Host host;
    uint32_t startTicks = 0;  // the BIOS count this boot started from
    uint32_t frame = 0;       // frames run to their end (files and all) since start-up
    size_t nextEvent = 0;     // the first scripted event not yet delivered
    bool started = false;     // start-up has run, finish has not
    bool running = false;     // the next step may run a frame
    bool stopping = false;    // a signal or a gone standard output asked the run to end
    bool outputGone = false;  // standard output went away: the run ended early (status 1)
    bool writeFailed = false; // a file asked for could not be written
    size_t nextCheck = 0;     // the first of config.checks not yet verified
    uint32_t checksEqual = 0;
    common::OutputNumbers recordings;  // the numbered names of the recordings after restarts
    bool diverged = false;    // a check found another state
    uint32_t divergedAt = 0;  // the frame of the first such check
    // Frames stepped to reach another frame (a seek): the virtual clock to
    // each frame's slot, nothing presented or written, no host events.
    bool quiet = false;
    // The capture running (--video, or toggled) and the first frame it takes.
    std::shared_ptr<common::Capture> capture;
    uint32_t captureFrom = 0;
};

// How often a recording holds a check line: every this many frames, and at
// its end.
constexpr uint32_t CHECK_EVERY_FRAMES = FRAMES_PER_SECOND;

// The whole state of a session at one moment: the program and its machine,
// and where the session stands in its script, its checks and its
// recording.  Restoring it and stepping on gives exactly the run that went
// straight on from there (a rewound recording keeps the branch taken).
struct Snapshot {
    ProgramSnapshot program;
    uint64_t lastActivity = 0;
    uint32_t frame = 0;
    size_t nextEvent = 0;
    size_t nextCheck = 0;
    uint32_t checksEqual = 0;
    size_t recordedLength = 0;
};

void takeSnapshot(const Session& s, Snapshot& snapshot);
// Of the same boot of the same session: its configuration is the one it
// was taken with.
void restoreSnapshot(Session& s, const Snapshot& snapshot);

// Frame k's slot on a clock of fps frames a second, in nanoseconds.
uint64_t frameSlotNanos(uint32_t frame, uint32_t fps);

// Takes the configuration and the host, and opens the GIF when one is
// asked for.  False with a one-line reason (no program name) in error when
// it cannot be written; nothing is left open then.
bool open(Session& s, Config config, const Host& host, std::string& error);

// Power-on, the recording started, the program's start-up.  The program's
// memory is first put back as it was loaded, so one process can run
// session after session.  A fatal exit from here on finishes the session's
// files before the process ends.
void start(Session& s);

// One pass of the frame loop (above).  True when a frame ran; false when
// the stop test ended the run (or it had ended already): call finish.
bool step(Session& s);

// The program's shutdown and its statistics, the files never reached
// named, the recording written, late script events said, the GIF put in
// place, the capture put in place; a replay says whether every check was
// equal.  A capture of a run that failed (a replay that diverged, a stop
// signal, a gone standard output) is removed instead, and said.  The exit
// status: 0, or 1 when a file asked for was not written or a replay
// diverged.
int finish(Session& s);

// start; step while a frame runs; finish.  The exit status.
int run(Session& s);

// Ctrl+F5: the program over from its start-up on a fresh machine, as a
// reboot would; a GIF in progress ends first, the recording holds the new
// boot alone (the clock starts again at 0).  The script is not replayed.
void restart(Session& s);

// Alt+F12: a GIF recording starts into path, or the one running ends and is
// put in place.
void toggleGif(Session& s, const std::string& path);

// Alt+F12 in another format: a capture starts into path (said in one line),
// or the one running ends and is put in place (said, naming the file).
void toggleCapture(Session& s, const std::string& path, const common::CaptureSettings& settings);

// The replay ends here and the user takes over: the script's events not
// yet delivered are dropped, the checks are no longer verified; a recording
// goes on, holding the replayed past and what comes now.
void takeOver(Session& s);

// More scripted input: the undelivered events and these, ordered by frame
// (events of one frame keep their order, after those queued before; an
// event for a frame already run goes with the next).
void queueEvents(Session& s, const std::vector<headless::InputEvent>& events);

}  // namespace session
