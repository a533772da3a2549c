// The end of a run, shared by every front end: what must be finished before
// the process ends (an animation being recorded), then the exit itself; and
// the ends that signals bring.
#pragma once

namespace common {

// Run once by finishAndExit, before standard output is flushed.  At most
// one at a time; nullptr for none.
using Finisher = void (*)();
void setFinisher(Finisher finisher);

// Files the user asked for were not written (the finisher says which):
// finishAndExit then ends with status 1 where the program's own is 0.
void noteUnwrittenFiles();

// Runs the finisher, flushes standard output and ends the process.
[[noreturn]] void finishAndExit(int status);

// --- signals -------------------------------------------------------------------
//
// No signal leaves a temporary file behind (util/safe_file.h keeps the list
// of those being written).  A signal the process ignored when it started
// (nohup's SIGHUP, a background job's SIGINT) stays ignored.

// For a run with a frame loop.  SIGHUP, and SIGINT and SIGTERM when
// withInterrupt is true, only mark the run as stopped (stopSignal()); the
// loop ends it as Esc does, so the statistics print and every file is
// finished.  A second one ends the process at once: the temporary files are
// removed and the signal takes its usual course.  So does the first, two
// seconds on, when the run has not ended by then: it was blocked (a write
// to a FIFO or a pipe no one reads; the signal makes such a write fail
// rather than wait on, but the end of the run would write again).  A
// process started with SIGALRM ignored has no such limit.  (The window leaves SIGINT
// and SIGTERM to SDL, which turns them into a quit.)  The other signals that
// end a process (SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT, ...) remove
// the temporary files and then take their course.  SIGPIPE is ignored: a
// write to a pipe nobody reads fails with EPIPE instead of killing the
// process.  SIGXFSZ is ignored: a write past the file size limit fails with
// EFBIG and is reported like any failed write.
void catchStopSignals(bool withInterrupt);

// For a program without a frame loop (a tool, an example): every signal that
// ends a process removes the temporary files first.  SIGXFSZ is ignored, as
// above.
void removeTemporariesOnSignals();

// The signal that asked the run to stop, 0 while none has.
int stopSignal();

// True once standard output can take no more: a write to it failed, or it
// is a pipe or socket whose reader has gone.
bool standardOutputGone();

}  // namespace common
