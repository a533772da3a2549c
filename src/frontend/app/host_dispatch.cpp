// The host of softbody: one executable with both front ends, so the host
// operations go to the one the run chose.
#include "frontend/app/run.h"
#include "frontend/headless/headless_host.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/host.h"

namespace host {

void poll() {
    if (app::windowMode) {
        sdlfront::hostPoll();
    } else {
        headless::hostPoll();
    }
}

void exit(int status) {
    if (app::windowMode) {
        sdlfront::hostExit(status);
    }
    headless::hostExit(status);
}

}  // namespace host
