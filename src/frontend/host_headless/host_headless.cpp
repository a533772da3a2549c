// The host of an executable that runs only headless (the tests, the tools).
#include "frontend/headless/headless_host.h"
#include "platform/host.h"

namespace host {

void poll() { headless::hostPoll(); }

void exit(int status) { headless::hostExit(status); }

}  // namespace host
