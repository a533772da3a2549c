#include "frontend/web/web_run.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/demo.h"
#include "frontend/common/finish.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "platform/devices.h"

namespace webfront {

namespace {

struct WebRun {
    std::vector<headless::InputEvent> events;  // ordered by frame
    size_t nextEvent = 0;
    uint32_t frame = 0;  // frames run
    bool running = false;
};

WebRun run;

// Frame k begins at k / 70 seconds of virtual time, as in the headless run.
uint64_t frameSlotNanos(uint32_t frame) {
    return static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / FRAMES_PER_SECOND;
}

void deliverEventsOf(uint32_t frame) {
    while (run.nextEvent < run.events.size() && run.events[run.nextEvent].frame <= frame) {
        headless::deliverEvent(run.events[run.nextEvent]);
        ++run.nextEvent;
    }
}

}  // namespace

void start(uint32_t startTicks) {
    run = WebRun{};
    headless::start(startTicks);
    common::setFinisher(nullptr);
    run.running = true;
    demoStartup();
    std::fflush(stdout);
}

bool step() {
    if (!run.running) {
        return false;
    }
    headless::advanceTo(frameSlotNanos(run.frame));
    deliverEventsOf(run.frame);
    pc::serviceInterrupts();
    if (!demoRunning()) {
        run.running = false;
        demoShutdown();
        std::fflush(stdout);
        return false;
    }
    demoFrame();
    ++run.frame;
    std::fflush(stdout);
    return true;
}

bool running() { return run.running; }

uint32_t framesRun() { return run.frame; }

long queueScript(const std::string& text, std::string& error) {
    if (text.size() > headless::SCRIPT_MAX_BYTES) {
        error = "input: too large (" + std::to_string(text.size()) + " bytes, at most " +
                std::to_string(headless::SCRIPT_MAX_BYTES) + ")";
        return -1;
    }
    // A recording's first line names the tick its run started at: it
    // replays as recorded only in a run that started there too.
    std::vector<headless::InputEvent> read;
    int64_t recordedTicks = -1;
    if (!headless::parseScript(text, "input", read, error, &recordedTicks)) {
        return -1;
    }
    if (recordedTicks >= 0 && static_cast<uint64_t>(recordedTicks) != pc::clock.startTicks) {
        error = "input: the recording starts at tick " + std::to_string(recordedTicks) + ", this run at tick " +
                std::to_string(pc::clock.startTicks) + " (load the page with ?start-ticks=" +
                std::to_string(recordedTicks) + ")";
        return -1;
    }
    // The undelivered events and the new ones, ordered by frame; a stable
    // sort keeps the order of those of one frame.
    run.events.insert(run.events.end(), read.begin(), read.end());
    std::stable_sort(run.events.begin() + static_cast<std::ptrdiff_t>(run.nextEvent), run.events.end(),
                     [](const headless::InputEvent& a, const headless::InputEvent& b) { return a.frame < b.frame; });
    return static_cast<long>(read.size());
}

void keyByte(uint8_t byte) { headless::sendByte(byte); }

void mouseMotion(int dx, int dy) { headless::moveMouse(dx, dy); }

void mouseButtons(uint16_t mask) { headless::setButtons(mask); }

void renderRgba(uint8_t* out) {
    uint8_t palette[256][4];
    for (int i = 0; i < 256; ++i) {
        pc::dacRgb8(i, palette[i]);
        palette[i][3] = 255;
    }
    const uint8_t mask = pc::vga.pixelMask;
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        const uint8_t* c = palette[pc::vga.frame[i] & mask];
        out[i * 4 + 0] = c[0];
        out[i * 4 + 1] = c[1];
        out[i * 4 + 2] = c[2];
        out[i * 4 + 3] = c[3];
    }
}

void noteExit() { run.running = false; }

}  // namespace webfront
