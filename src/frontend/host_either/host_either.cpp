/*
 * Sends the program's polling and exit calls to the window or headless front end, reading one
 * shared flag afresh at each call.
 */
#include "frontend/host_either/host_either.h"

#include "frontend/headless/headless_host.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/host.h"

namespace host_either {

// False until set, so earlier calls go headless.
bool hostInWindow = false;

}  // namespace host_either

namespace host {

void poll() {
    if (host_either::hostInWindow) {
        sdlfront::hostPoll();
    } else {
        headless::hostPoll();
    }
}

// Without an else, the headless exit also follows if the window's returns.
void exit(int status) {
    if (host_either::hostInWindow) {
        sdlfront::hostExit(status);
    }
    headless::hostExit(status);
}

}  // namespace host
