// A session's input as an input script, for --record: the headless program
// given the file as --input replays the session bit for bit.
//
// The script opens with "start-ticks N" (the BIOS count the run started
// at, which seeds the program's random numbers), then one event a line,
// each tied to the frame before whose Esc test the machine received it:
// key bytes as key events, the mouse motion summed over the frame, the
// buttons as they stood after their last change.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// Starts taking what the machine is fed; the script so far is dropped.  The
// script opens with header (whole lines), then "start-ticks N".
void recordStart(uint32_t startTicks, const std::string& header = "");
// A line of the script's own (a data file's hash, a check, the end), after
// the events so far.
void recordLine(const std::string& line);
// Everything fed since the last call, as the events of frame.
void recordInputOf(uint32_t frame);
bool recording();
// The script so far, and its length; a rewound session cuts it back to
// what it was then.
std::string recordedScript();
size_t recordedLength();
void cutRecording(size_t length);
// The script put back as it was (a replay's recording, whose frames ahead
// record the same whatever the seeks).
void restoreRecordedScript(const std::string& text);
// Stops taking input; the script is kept until the next start.
void recordStop();
// Stops taking input and writes the script to path (whole, or not at all);
// false with a one-line reason in error when it cannot be written.
bool recordFinish(const std::string& path, std::string& error);
// The same for a run that ended early (its standard output went away):
// such a recording never takes the place of a file.  Into path when
// nothing is there (or path is a stream: a FIFO, a device, standard
// output), else into the first free PATH.early-N (N from 1); savedAs names
// the file written.
bool recordFinishEarly(const std::string& path, std::string& savedAs, std::string& error);

}  // namespace common
