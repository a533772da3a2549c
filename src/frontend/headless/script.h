// Scripted input for a run: key presses, mouse motion and button changes,
// each tied to the frame before whose Esc test it is delivered.
//
// One event a line, frames counted from 0:
//   FRAME key NAME down|up     NAME: esc up down left right kp_plus kp_minus
//                              space enter, a lower-case letter, a make code
//                              in hex (0x00-0x7f), or a grey key
//                              (grey_up, grey_down, ... : E0h, then the code)
//   FRAME mouse DX DY          signed mickeys added to the motion counters
//   FRAME buttons MASK         bit 0 left, bit 1 right, bit 2 middle
// Key names are read in any case.  Blank lines are skipped; '#' starts a comment that runs to the line's end.
//
// Limits: a line holds at most SCRIPT_LINE_MAX_BYTES bytes (not counting its
// line end) and no NUL byte; a script at most SCRIPT_MAX_BYTES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/headless/recording.h"

namespace headless {

enum class EventKind : uint8_t { Key, Mouse, Buttons };

struct InputEvent {
    uint32_t frame = 0;
    EventKind kind = EventKind::Key;
    uint8_t scan = 0;     // Key: make code 00h-7Fh
    bool grey = false;    // Key: preceded by E0h
    bool down = false;    // Key: make (true) or break (false)
    int16_t dx = 0;       // Mouse
    int16_t dy = 0;
    uint16_t mask = 0;    // Buttons
    uint32_t line = 0;    // where it came from, for messages
};

// Events in the order they are delivered: by frame, and within a frame as
// they came (every sort of them is a stable one with this order, so that
// all share one).
struct ByFrame {
    bool operator()(const InputEvent& a, const InputEvent& b) const { return a.frame < b.frame; }
};

// The longest event is under 50 bytes; 4 KiB leaves a line ample room for
// a comment, and keeps a fault's message (which quotes the line) one line
// a terminal can show.
constexpr size_t SCRIPT_LINE_MAX_BYTES = 4096;
// 16 MiB is half a million events even at their longest (32 bytes), an
// event every frame of two hours at 70 frames a second, and over a million
// of the usual length.  The events read from it take at most twice as
// much memory again (20 bytes an event, 10 bytes the shortest line), so a
// script never costs more than about 50 MB.
constexpr size_t SCRIPT_MAX_BYTES = 16u << 20;

struct KeyName {
    uint8_t scan;
    bool grey;
};

// A decimal number 0 to limit, digits only (no sign, no spaces), at most
// 20 of them.  False for anything else, or a number past limit.
bool parseUnsigned(const std::string& s, uint64_t limit, uint64_t& value);

// The key a script name stands for.  False for a name the grammar does not
// know.
bool keyFromName(const std::string& name, KeyName& key);

// Parses one line (without its line feed).  Returns true and sets hasEvent
// when the line holds an event, true with hasEvent false for a blank or
// comment line, false with a short description of the fault otherwise.
bool parseScriptLine(const std::string& text, InputEvent& event, bool& hasEvent, std::string& fault);

// Reads a whole script; the events come back ordered by frame, lines of
// the same frame in file order.  On failure events is empty and error is
// one line (no line end) naming the file, and for a fault in a line the
// line: "FILE:LINE: fault: text".  Refused before a byte is read: a name
// that is not a regular file (a FIFO, a device, a directory: "FILE: not a
// regular file (a FIFO)") and a file of more than SCRIPT_MAX_BYTES ("FILE:
// too large (N bytes, at most 16777216)").  Refused at its line: a line
// longer than SCRIPT_LINE_MAX_BYTES ("FILE:LINE: the line is longer than
// 4096 bytes") and a NUL byte ("FILE:LINE: a NUL byte at column C: the
// text before it").
// A recording's own lines (recording.h: its header, among them the
// "start-ticks N" an older recording opens with, its checks and its end)
// are read into *recording when it is given; otherwise each is a fault like
// any other line.
bool loadScript(const std::string& path, std::vector<InputEvent>& events, std::string& error,
                RecordingInfo* recording = nullptr);

// The same for a script already in memory, its faults named after `path`
// ("input:3: ..."); the size is the caller's to check.  A UTF-8 byte order
// mark at the very start is skipped.
bool parseScript(std::string_view bytes, const std::string& path, std::vector<InputEvent>& events,
                 std::string& error, RecordingInfo* recording = nullptr);

// The events a run never delivered: those for frames after the frame at
// whose Esc test it ended.
struct LateEvents {
    size_t count = 0;
    InputEvent first;  // the earliest of them (its frame and line), when count > 0
};

// Of events ordered by frame (as loadScript gives them), the ones for
// frames after lastFrame.
LateEvents eventsAfter(const std::vector<InputEvent>& events, uint32_t lastFrame);

// One line (no line end) for late events, empty when there are none:
//   "FILE:LINE: 3 events after frame 299, where the run ended, never
//   delivered (the first for frame 400)"
// LINE is the line of the first of them.
std::string describeEventsAfter(const std::string& path, const LateEvents& late, uint32_t lastFrame);

// The frame of the last event (0 for none): a run needs to reach this frame
// for every event to be delivered.
uint32_t lastEventFrame(const std::vector<InputEvent>& events);

// Hands one event to the machine: key bytes to the keyboard controller,
// motion to the mouse counters, the buttons to the mouse record.
void deliverEvent(const InputEvent& event);

}  // namespace headless
