// The demo in a web page: the emulated PC driven as the headless host drives
// it (virtual clock, frame k at k / 70 seconds, the script grammar of
// frontend/headless/script.h), one frame per call from the page, so that a
// page run and `softbody --headless` with the same start ticks and input give
// the same bytes.
//
// The module is a WASI reactor: the page calls in, nothing runs on its own.
// The program's end by the platform's exit (a fatal "Bailing! ..." or the
// headless host's idle limit) cannot end a process here; host::exit (in
// host_web.cpp) notes the status and leaves through WASI's proc_exit, whose
// host throws: the engine unwinds the call the page made, and the instance
// is finished with (the page starts a fresh one to run again).  Memory that
// runs out ends the module the same way (outOfMemory below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/headless/script.h"

namespace webfront {

// Power-on with the BIOS count at startTicks, then the program's start-up.
// Queued input and the frame count start over.
void start(uint32_t startTicks);

// One step of the session (frontend/session/session.h): the clock to this
// frame's slot, the input queued for it, the Esc test, and the frame when
// Esc is not held.  True
// when a frame ran; false once the program has ended (the Esc test found Esc
// down: shutdown has run and printed the statistics).
bool step();

bool running();
// Frames run since start.
uint32_t framesRun();

// The events a run keeps queued, in all its input() calls and its replay:
// as many as one script of SCRIPT_MAX_BYTES can hold, the bound --input
// has.  The shortest event line, "0 key a up", is 10 bytes and its line
// feed one more, so 1,525,201 events (about 30 MB of them).
constexpr size_t QUEUED_EVENTS_MAX = (headless::SCRIPT_MAX_BYTES + 1) / 11;

// Queues the events of text, one line each in the --input script format
// (frames counted from the start of the run; an event for a frame already
// run is delivered before the next).  Lines of the same frame keep their
// order, after the events already queued for it.  The number of events, or
// -1 with a one-line fault in error ("input:LINE: fault: text") and nothing
// queued; refused too are a text of more than SCRIPT_MAX_BYTES ("input: too
// large (N bytes, at most 16777216)") and events past QUEUED_EVENTS_MAX in
// all ("input: too many events (N in all, at most 1525201)").  A
// recording's first line, "start-ticks N", is taken when N is the tick this
// run started at and refused otherwise (a recording replays only from its
// own start).
long queueScript(std::string_view text, std::string& error);

// Replays a recording (docs/RECORDING.md) in this run, which must not have
// run a frame yet: its events queued as queueScript queues them, its checks
// verified as the run reaches their frames (the first that differs ends the
// run, and the module says so on standard error as `--replay` does, under
// the name "replay"), Esc pressed at its end.  The number of checks, or -1
// with a one-line fault in error and nothing changed: the faults
// queueScript gives (named "replay"), a run that has started ("replay: 5
// frames have run: a recording replays from the start (restart first)")
// or is replaying already, a recording from other start ticks, a data file
// other than the one recorded ("replay: cubeh.ent differs from the one
// recorded (hash ..., recorded ...)").
long replayRecording(std::string_view text, std::string& error);

// Where a replay stands.
struct Verdict {
    bool replaying = false;     // a recording was given
    uint32_t checks = 0;        // check lines it holds
    uint32_t equal = 0;         // of them verified equal so far
    bool diverged = false;      // one differed: the run ended there
    uint32_t frame = 0;         // the frame of that check
    uint64_t recorded = 0;      // its hash in the recording
    uint64_t thisRun = 0;       // and in this run
};
Verdict verdict();

// A replay to the state after `frame` frames of its recording, as the
// window's viewer seeks (frontend/session/playback.h): from the nearest
// snapshot at or before the frame (one every so many frames the replay has
// run, at most MAX_SNAPSHOTS of them), or from where the run stands when
// that is nearer, then at most `most` frames run quietly; called again, it
// goes on from there.  A replay that has ended (at its end, its divergence,
// by Esc) goes on from a snapshot before the frame, as a run again.  The
// frame the run stands at after; nothing changes without a replay, nor
// past the frame a replay ended at.
uint32_t seek(uint32_t frame, uint32_t most);

// The status the run ended with (0, or 1 when a replay diverged); 0 while
// it runs.  An end through host::exit gives its status to proc_exit
// instead.
int endStatus();

// Live input from the page, into the devices at once (before the next
// frame's Esc test).
void keyByte(uint8_t byte);
void mouseMotion(int dx, int dy);
void mouseButtons(uint16_t mask);

// The frame memory through the pixel mask and the DAC, 6-bit components
// widened as (v << 2) | (v >> 4): 320 x 200 RGBA, alpha 255.
void renderRgba(uint8_t* out);

// The picture the page shows, as renderRgba gives it: the frame as it
// stands while the run goes on, and once the run has ended the last frame
// it ran (the shutdown's mode set has cleared the frame memory since), as
// the window's last frame stays on screen.
void renderPicture(uint8_t* out);

// The program is ending through host::exit: no frame runs after this.
void noteExit();

// A failed allocation (operator new finding no memory, the new-handler
// installed when the module starts) ends the module as host::exit does, with
// "softbody: out of memory" on standard error and status 1, rather than
// letting a null pointer be written through.
[[noreturn]] void outOfMemory();

}  // namespace webfront
