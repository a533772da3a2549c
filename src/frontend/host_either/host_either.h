// The host of an executable that can run in the window or headless (the
// demo, the examples): the host operations (platform/host.h) go to the
// window front end while hostInWindow is true, and to the headless host
// otherwise.  Link the object library softkit_host_either
// (softkit::host_either) and set the flag once the window is open.
#pragma once

namespace host_either {

extern bool hostInWindow;

}  // namespace host_either
