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
// Blank lines are skipped; '#' starts a comment that runs to the line's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// the same frame in file order.  On failure, error is one line naming the
// file and the line: "FILE:LINE: fault: text".
bool loadScript(const std::string& path, std::vector<InputEvent>& events, std::string& error);

// Hands one event to the machine: key bytes to the keyboard controller,
// motion to the mouse counters, the buttons to the mouse record.
void deliverEvent(const InputEvent& event);

}  // namespace headless
