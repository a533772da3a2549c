// The host operations of the web page's module (platform/host.h).
//
// poll is the headless host's: the virtual clock moves on by a fixed
// quantum on every pass of a polling loop, and a program that polls an hour
// of virtual time with nothing coming is ended, as `softbody --headless`
// ends it.
//
// exit cannot end a process: the module is a reactor inside a page.  The
// common end of a run (frontend/common/finish.h: the finisher, standard
// output flushed) ends in std::exit, which calls WASI's proc_exit with the
// status; the page's proc_exit records it and throws, and the engine
// unwinds every frame of the call the page made (no C++ frame runs again:
// wasm code cannot catch a JavaScript exception).  The instance is then
// finished with; the page makes a fresh one for the next run.
#include "frontend/common/finish.h"
#include "frontend/headless/headless_host.h"
#include "frontend/web/web_run.h"
#include "platform/host.h"

namespace host {

void poll() { headless::hostPoll(); }

void exit(int status) {
    webfront::noteExit();
    common::finishAndExit(status);
}

}  // namespace host
