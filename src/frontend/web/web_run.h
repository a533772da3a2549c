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
// is finished with (the page starts a fresh one to run again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Queues the events of text, one line each in the --input script format
// (frames counted from the start of the run; an event for a frame already
// run is delivered before the next).  Lines of the same frame keep their
// order, after the events already queued for it.  The number of events, or
// -1 with a one-line fault in error ("input:LINE: fault: text") and nothing
// queued.  A recording's first line, "start-ticks N", is taken when N is
// the tick this run started at and refused otherwise (a recording replays
// only from its own start).
long queueScript(const std::string& text, std::string& error);

// Live input from the page, into the devices at once (before the next
// frame's Esc test).
void keyByte(uint8_t byte);
void mouseMotion(int dx, int dy);
void mouseButtons(uint16_t mask);

// The frame memory through the pixel mask and the DAC, 6-bit components
// widened as (v << 2) | (v >> 4): 320 x 200 RGBA, alpha 255.
void renderRgba(uint8_t* out);

// The program is ending through host::exit: no frame runs after this.
void noteExit();

}  // namespace webfront
