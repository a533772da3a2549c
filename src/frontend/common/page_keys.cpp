/*
 * Turns the page's numbered key events into key bytes for keys.raise, with breaks sent either at
 * the release or at the end of the frame.
 */
#include "frontend/common/page_keys.h"

namespace common {

namespace {

void send(const PageKeys& keys, PcKey key, bool down) {
    for (const uint8_t b : pcKeyBytes(key, down)) {
        keys.raise(b);
    }
}

}  // namespace

PcKey pageKey(uint32_t number) { return number < PC_KEY_COUNT ? static_cast<PcKey>(number) : PcKey::None; }

void pageKeyEvent(PageKeys& keys, uint32_t number, bool down, bool repeat) {
    const PcKey k = pageKey(number);
    if (k == PcKey::None) {
        return;
    }
    if (down) {
        // A repeat sends its make bytes too; only the tap rule is told it is no new press.
        tapMake(keys.rule, k, !repeat);
        send(keys, k, true);
    } else if (tapRelease(keys.rule, k)) {
        send(keys, k, false);
    }
}

void pageFrameEnded(PageKeys& keys) {
    tapEndOfFrame(keys.rule, keys.breaks);
    for (const PcKey k : keys.breaks) {
        send(keys, k, false);
    }
}

}  // namespace common
