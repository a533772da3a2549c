/*
 * Defines the host operations as a switch between window and headless front ends, so a program can
 * link no other definition of them.
 */
#include "frontend/sdl/host_either/host_either.h"

#include "frontend/headless/headless_host.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/host.h"

namespace sdlfront {

// Read at every call; a change takes effect from the next one.
bool hostInWindow = false;

}  // namespace sdlfront

namespace host {

void poll() {
    if (sdlfront::hostInWindow) {
        sdlfront::hostPoll();
    } else {
        headless::hostPoll();
    }
}

void exit(int status) {
    if (sdlfront::hostInWindow) {
        // Releases the mouse and closes the window before finishing.
        sdlfront::hostExit(status);
    }
    headless::hostExit(status);
}

}  // namespace host
