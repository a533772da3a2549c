// What the native loop (app_native.cpp) and the web page's module
// (app_web.cpp) share of softkit::run: the command line, the program's
// start, one frame on the virtual clock, and the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/headless/script.h"
#include "softkit/app.h"

namespace softkit::detail {

struct State {
    App app;
    Options options;
    std::vector<headless::InputEvent> events;  // --input, by frame
    size_t nextEvent = 0;
    uint32_t frame = 0;   // frames drawn so far
    bool limited = false;  // options.frames bounds the run
    bool ended = false;
};

State& state();

// Reads the command line into state() (the program's argument and check
// hooks called); --help and --version end the program here, and so does a
// refusal.  window: the window can be had in this build; without it the
// run is headless, and --screenshot and --input need no --headless.
void readCommandLine(int argc, char** argv, const App& app, bool window);

// startGraphics, then the start hook.
void startProgram();

// One frame on the virtual clock of a headless run: the clock to frame k's
// slot (k / fps seconds), the --input events of frames up to k, pc::poll,
// the Esc test, the frame hook, presentFrame.  False, with nothing drawn,
// once the run has ended: Esc was down, the frames asked for were drawn,
// or the frame hook asked for the end after the last frame.
bool virtualStep();

// The end hook, stopGraphics and the line feed after its message; the exit
// status (the end hook's, or 1 where writeFailed and the hook's is 0).
int endProgram(bool writeFailed);

}  // namespace softkit::detail
