// The window's part of a session: SDL's events and the real clock before
// each frame, the frame presented and paced after it, the window's keys'
// requests carried out by the session.
#pragma once

#include "frontend/session/session.h"

namespace app {

extern const session::Host WINDOW_HOST;

}  // namespace app
