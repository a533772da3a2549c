// The lines a recording adds to the input script grammar (script.h): a
// header saying what made it, check lines holding a hash of the machine's
// state, and the frame it ended at.  docs/RECORDING.md is the description.
//
//   softbody-recording 1           the format's version (the first line)
//   program softbody 0.1.0         what made it (the rest of the line)
//   arithmetic x87                 x87 or software
//   start-ticks 12345              the BIOS count at power-on
//   data cubeh.ent HASH            one line a data file: its bytes' hash
//   ...events...
//   check K HASH                   the state after K frames
//   ...events...
//   end N                          the run ended at frame N's Esc test
//
// HASH is 16 lower- or upper-case hex digits (a 64-bit FNV-1a).  The
// header comes before any event; check frames rise; an event after the
// check of frame K is for frame K or later, a check after an event of frame
// F is for frame F or later (the events of frame K are delivered before
// frame K runs, and change nothing a check hashes); nothing is beyond the
// end, and nothing follows it.  A recording of the older form opens with start-ticks alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// The format written; a recording of a later one is refused.
constexpr uint32_t RECORDING_VERSION = 1;

struct RecordingCheck {
    uint32_t frame = 0;  // frames run when the state was hashed
    uint64_t hash = 0;
    uint32_t line = 0;
};

struct RecordedData {
    std::string name;
    uint64_t hash = 0;
    uint32_t line = 0;
};

// What a script's recording lines said.  A plain script leaves it as it
// is made.
struct RecordingInfo {
    uint32_t version = 0;        // 0: no "softbody-recording" line
    std::string program;
    std::string arithmetic;
    int64_t startTicks = -1;     // -1: no start-ticks line
    std::vector<RecordedData> data;
    std::vector<RecordingCheck> checks;  // in the order of their frames
    bool ended = false;          // an end line was read
    uint32_t end = 0;
};

// Where the reader stands in a script, for the ordering rules above.
struct RecordingReader {
    RecordingInfo* info = nullptr;
    bool anyLine = false;     // a line other than blank or comment was read
    bool pastHeader = false;  // an event or a check was read
    bool anyEvent = false;
    uint32_t lastEventFrame = 0;
    uint32_t lastEventLine = 0;
    uint32_t maxFrame = 0;    // of every event and check so far
    uint32_t maxFrameLine = 0;
};

enum class RecordingLine { NotOne, Taken, Fault };

// A line of the recording's own (header, check, end): Taken, or Fault with
// fault set; NotOne for any other line (an event, or a fault of the event
// grammar's).
RecordingLine readRecordingLine(RecordingReader& reader, const std::vector<std::string>& words,
                                const std::string& text, uint32_t line, std::string& fault);

// An event of frame read at line: false with fault when the recording's
// order forbids it.
bool acceptRecordedEvent(RecordingReader& reader, uint32_t frame, uint32_t line, std::string& fault);

// 16 hex digits, either case.
bool parseHash(const std::string& text, uint64_t& hash);
// The hash as written: 16 lower-case hex digits.
std::string hashText(uint64_t hash);

}  // namespace headless
