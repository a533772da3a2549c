// A web page's keys: the PC key numbers its script sends (keymap.js gives
// them, from pc_keys.h) through the tap rule, their set-1 bytes handed to
// the page's keyboard.  A page's events all arrive between frames, so the
// rule's pumps are never counted: a key tapped between two frames is down
// for the next one.  The demo's module and the toolkit's pages both keep
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/common/pc_keys.h"
#include "frontend/common/tap_rule.h"

namespace common {

struct PageKeys {
    explicit PageKeys(void (*raiseByte)(uint8_t byte)) : raise(raiseByte) {}
    void (*raise)(uint8_t byte);  // a byte into the keyboard
    TapRule rule;
    std::vector<PcKey> breaks;
};

// The key of a PC key number; None for a number past the table.
PcKey pageKey(uint32_t number);

// The key pressed (repeat: a typematic repeat) or let go: its make now, its
// break now or, held by the rule, once a frame has run with it down.
void pageKeyEvent(PageKeys& keys, uint32_t number, bool down, bool repeat);

// A frame has run: the breaks held for it go into the keyboard.
void pageFrameEnded(PageKeys& keys);

}  // namespace common
