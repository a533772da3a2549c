// Real time for the emulated PC, frame pacing, and the host operations.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "frontend/common/finish.h"
#include "frontend/sdl/front_detail.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    Clock::time_point start = Clock::now();
    Clock::time_point paceBase = Clock::now();
    uint64_t slot = 0;
    uint32_t fps = 0;
    // A pause: the clock reads heldSince while held, and heldTotal (every
    // span held before) is taken off the real time elapsed.
    bool held = false;
    Clock::time_point heldSince = Clock::now();
    Clock::duration heldTotal = Clock::duration::zero();
};

Timing timing;

uint64_t slotNanos(uint64_t slot) { return slot * pc::NANOS_PER_SECOND / timing.fps; }

}  // namespace

void startClock(uint32_t startTicks) {
    pc::clock.startTicks = startTicks;
    timing.start = Clock::now();
    timing.heldSince = timing.start;
    timing.heldTotal = Clock::duration::zero();
    pc::clock.nanos = 0;
}

void updateClock() {
    const Clock::time_point now = timing.held ? timing.heldSince : Clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - timing.start - timing.heldTotal).count();
    const uint64_t nanos = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
    if (nanos > pc::clock.nanos) {
        pc::clock.nanos = nanos;
    }
}

uint32_t ticksSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto fraction = duration_cast<nanoseconds>(now - system_clock::from_time_t(seconds)).count();
    // The local time of day: the one thing <chrono> cannot yet give here.
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr) {
        return 0;
    }
    const uint64_t sinceMidnight = static_cast<uint64_t>(local->tm_hour) * 3600 +
                                   static_cast<uint64_t>(local->tm_min) * 60 +
                                   static_cast<uint64_t>(local->tm_sec < 60 ? local->tm_sec : 59);
    const uint64_t nanos = sinceMidnight * pc::NANOS_PER_SECOND + static_cast<uint64_t>(fraction > 0 ? fraction : 0);
    return static_cast<uint32_t>(pc::ticksIn(nanos) % pc::TICKS_PER_DAY);
}

void startPacing(uint32_t fps) {
    timing.fps = fps;
    timing.paceBase = Clock::now();
    timing.slot = 0;
}

void waitForNextFrame() {
    if (timing.fps == 0) {
        return;
    }
    ++timing.slot;
    const auto target = timing.paceBase + std::chrono::nanoseconds(slotNanos(timing.slot));
    const auto now = Clock::now();
    if (now > target + std::chrono::nanoseconds(slotNanos(1))) {
        // Too far behind to catch up sensibly: count slots from now.
        timing.paceBase = now;
        timing.slot = 0;
        return;
    }
    std::this_thread::sleep_until(target);
}

namespace detail {

void holdClock(bool on) {
    if (on == timing.held) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (on) {
        timing.heldSince = now;
    } else {
        const Clock::duration span = now - timing.heldSince;
        timing.heldTotal += span;
        // The slots move on with it: the first frame after a pause waits
        // out the rest of its slot as it would have.
        timing.paceBase += span;
    }
    timing.held = on;
}

}  // namespace detail

void hostPoll() {
    updateClock();
    pumpEvents();
}

void hostExit(int status) {
    captureMouse(false);
    close();
    common::finishAndExit(status);
}

}  // namespace sdlfront
