// When a key's break may reach the program.
//
// A key pressed and let go between two frames would reach the program as a
// make and a break delivered together, and its key table would never show
// the key down.  So a break waits until at least one whole frame has run
// with the key down: a make taken in the first pump of events after a frame
// ended (before the next frame starts) lets its break go at the end of that
// frame; a make taken later, from a polling loop inside a frame, at the end
// of the next one.  Breaks held back go out in the order the keys were let
// go; the makes and breaks of other keys do not wait behind them.
//
// The front end sends the bytes (pcKeyBytes); the rule only says when:
//   press:      tapMake, then send the make (every typematic repeat too)
//   release:    tapRelease true: send the break now; false: it is held
//   each pump:  tapPumpEnded once its events are taken
//   each frame: tapEndOfFrame once it is shown: send the breaks it gives
// A host whose events all arrive between frames (the page) never calls
// tapPumpEnded.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/common/pc_keys.h"

namespace common {

struct TapRule {
    bool held[PC_KEY_COUNT] = {};           // keys whose make went out, their break not yet
    bool breakDue[PC_KEY_COUNT] = {};       // let go, the break waiting for a frame to end
    uint64_t releaseAt[PC_KEY_COUNT] = {};  // frames ended from which the key's break may go
    std::vector<PcKey> dueInOrder;          // the keys with breakDue, in the order let go
    uint64_t framesEnded = 0;
    uint32_t pumpsSinceFrame = 0;
};

// The key's make goes out now.  firstPress: a press rather than a typematic
// repeat; pressed again before its held break went, the key simply stays
// down (that break is dropped).
void tapMake(TapRule& rule, PcKey key, bool firstPress);
// The key was let go: true when its break goes out now, false when it is
// held for tapEndOfFrame.
bool tapRelease(TapRule& rule, PcKey key);
// A pump of the host's events is done.
void tapPumpEnded(TapRule& rule);
// A frame has ended: the keys whose breaks go out now, in the order let go,
// replace the contents of breaks.
void tapEndOfFrame(TapRule& rule, std::vector<PcKey>& breaks);
// The key is let go at once, whatever the rule (the window lost the
// keyboard): true when its make went out without its break yet, which the
// caller sends now.
bool tapLetGo(TapRule& rule, PcKey key);

}  // namespace common
