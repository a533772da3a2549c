// The window's part of a session.  The window pumps SDL's events, carries
// out what its keys ask (restart, the GIF, rewind, a viewer's keys),
// steps the session as many frames as the display slot wants (one when
// live; 0 to 8 for a replay viewed at a speed), presents and paces.
//
// A replay (the session has a recording's checks) is viewed: the whole
// recording is run through once, quietly, to know its end, its checks and
// where it diverges, then it plays with the viewer's keys (common/
// host_keys.h: Space, '.', ',', Left, Right, Home, End, '[', ']', T, Esc) and
// the bar under the picture.  T hands the input to the user from that very
// frame.  A live run goes back a second with each Alt+Left.
//
// Alt+F12 starts or stops a capture (session::toggleCapture, or the GIF);
// Shift+F12 saves the last 30 seconds as a clip (session/clip.h), rendered
// a few milliseconds of each display slot while the run goes on.
#pragma once

#include "frontend/common/capture.h"
#include "frontend/session/session.h"

namespace app {

// What Alt+F12 and Shift+F12 write: the --capture-format, at the captures'
// scale and aspect.  In GIF, Alt+F12 runs the GIF recorder as the run goes
// and Shift+F12's clip is a capture in GIF (frontend/common/capture.h).
void setWindowCaptures(const common::CaptureSettings& settings);

// Runs the session in the open window to its end; the exit status.
int runInWindow(session::Session& s);

extern const session::Host WINDOW_HOST;

}  // namespace app
