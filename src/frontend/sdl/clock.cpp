// Real time for the emulated PC, frame pacing, and the host operations.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "frontend/headless/headless_host.h"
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
};

Timing timing;

uint64_t slotNanos(uint64_t slot) { return slot * pc::NANOS_PER_SECOND / timing.fps; }

}  // namespace

void startClock(uint32_t startTicks) {
    pc::clock.startTicks = startTicks;
    timing.start = Clock::now();
    pc::clock.nanos = 0;
}

void updateClock() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - timing.start).count();
    const uint64_t nanos = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
    if (nanos > pc::clock.nanos) {
        pc::clock.nanos = nanos;
    }
}

uint32_t ticksSinceMidnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
                             static_cast<uint64_t>(local.tm_sec < 60 ? local.tm_sec : 59);
    const unsigned __int128 nanos =
        static_cast<unsigned __int128>(seconds) * pc::NANOS_PER_SECOND + static_cast<uint64_t>(now.tv_nsec);
    const uint64_t ticks =
        static_cast<uint64_t>(nanos * pc::PIT_HZ / (static_cast<unsigned __int128>(pc::NANOS_PER_SECOND) * 65536));
    return static_cast<uint32_t>(ticks % pc::TICKS_PER_DAY);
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

void hostPoll() {
    updateClock();
    pumpEvents();
}

void hostExit(int status) {
    captureMouse(false);
    close();
    headless::hostExit(status);
}

}  // namespace sdlfront
