/*
 * Times each key's break by comparing framesEnded with the key's releaseAt. tapMake sets that
 * mark, tapRelease tests it and queues a break that is too early, and tapEndOfFrame advances the
 * count and hands out what has come due. breakDue and dueInOrder must change together.
 */
#include "frontend/common/tap_rule.h"

#include <algorithm>

namespace common {

namespace {

size_t at(PcKey key) { return static_cast<size_t>(key) < PC_KEY_COUNT ? static_cast<size_t>(key) : 0; }

void forgetDue(TapRule& rule, PcKey key) {
    if (rule.breakDue[at(key)]) {
        rule.breakDue[at(key)] = false;
        std::erase(rule.dueInOrder, key);
    }
}

}  // namespace

void tapMake(TapRule& rule, PcKey key, bool firstPress) {
    const size_t k = at(key);
    if (firstPress) {
        forgetDue(rule, key);
        // With 10 frames ended, a press in the first pump may break at 11, a later one at 12.
        // Repeats skip this, so holding a key does not postpone its break.
        rule.releaseAt[k] = rule.framesEnded + (rule.pumpsSinceFrame == 0 ? 1 : 2);
    }
    rule.held[k] = true;
}

bool tapRelease(TapRule& rule, PcKey key) {
    const size_t k = at(key);
    if (rule.held[k] && rule.framesEnded < rule.releaseAt[k]) {
        rule.breakDue[k] = true;
        rule.dueInOrder.push_back(key);
        return false;
    }
    rule.held[k] = false;
    return true;
}

void tapPumpEnded(TapRule& rule) { ++rule.pumpsSinceFrame; }

void tapEndOfFrame(TapRule& rule, std::vector<PcKey>& breaks) {
    breaks.clear();
    ++rule.framesEnded;
    rule.pumpsSinceFrame = 0;
    // Compacts the queue in place, preserving order; kept never overtakes the key being read.
    size_t kept = 0;
    for (const PcKey key : rule.dueInOrder) {
        const size_t k = at(key);
        if (rule.framesEnded >= rule.releaseAt[k]) {
            breaks.push_back(key);
            rule.breakDue[k] = false;
            rule.held[k] = false;
        } else {
            rule.dueInOrder[kept++] = key;
        }
    }
    rule.dueInOrder.resize(kept);
}

bool tapLetGo(TapRule& rule, PcKey key) {
    const size_t k = at(key);
    forgetDue(rule, key);
    const bool wasHeld = rule.held[k];
    rule.held[k] = false;
    return wasHeld;
}

}  // namespace common
