// The end of a run, shared by every front end: what must be finished before
// the process ends (an animation being recorded), then the exit itself.
#pragma once

namespace common {

// Run once by finishAndExit, before standard output is flushed.  At most
// one at a time; nullptr for none.
using Finisher = void (*)();
void setFinisher(Finisher finisher);

// Runs the finisher, flushes standard output and ends the process.
[[noreturn]] void finishAndExit(int status);

}  // namespace common
