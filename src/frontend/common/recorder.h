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

// Starts taking what the machine is fed; the script so far is dropped.
void recordStart(uint32_t startTicks);
// Everything fed since the last call, as the events of frame.
void recordInputOf(uint32_t frame);
bool recording();
// The script so far.
std::string recordedScript();
// Stops taking input and writes the script to path (whole, or not at all);
// false with a one-line reason in error when it cannot be written.
bool recordFinish(const std::string& path, std::string& error);

}  // namespace common
