// A whole run of the demo under the front end the options choose: the
// program's start-up, one frame at a time while Esc is not held, shutdown;
// scripted input, screenshots, dumps and the GIF around the frames.
#pragma once

#include <string>

#include "frontend/app/options.h"

namespace app {

// True while the window front end is the host (host::poll and host::exit
// forward to it), false for the headless one.
extern bool& windowMode;

// Runs the demo.  Returns the process exit status: 0, 1 when a requested
// file could not be written, 2 when the run could not start (the reason is
// printed first as one line on standard error).
int runDemo(const AppOptions& options);

}  // namespace app
