// The host of an executable that runs only in the window (a toolkit
// program): polling loops pump SDL's events and read the real clock.
#include "frontend/sdl/sdl_front.h"
#include "platform/host.h"

namespace host {

void poll() { sdlfront::hostPoll(); }

void exit(int status) { sdlfront::hostExit(status); }

}  // namespace host
