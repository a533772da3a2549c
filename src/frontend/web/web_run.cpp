#include "frontend/web/web_run.h"

#include <cstdio>
#include <vector>

#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "frontend/session/session.h"
#include "platform/devices.h"

namespace webfront {

namespace {

// The page's run: the session every host drives, on the headless host's
// virtual clock.  The page feeds the machine between calls.
session::Session run;

}  // namespace

void start(uint32_t startTicks) {
    session::Config config;
    config.startTicksKnown = true;
    config.startTicks = startTicks;
    std::string error;
    // No file is asked of the page's session, so there is nothing to open.
    session::open(run, config, session::HEADLESS_HOST, error);
    session::start(run);
}

bool step() {
    if (!run.running) {
        return false;
    }
    const bool ran = session::step(run);
    if (!ran) {
        session::finish(run);
    }
    std::fflush(stdout);
    return ran;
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
    headless::RecordingInfo recording;
    if (!headless::parseScript(text, "input", read, error, &recording)) {
        return -1;
    }
    const int64_t recordedTicks = recording.startTicks;
    if (recordedTicks >= 0 && static_cast<uint64_t>(recordedTicks) != pc::clock.startTicks) {
        error = "input: the recording starts at tick " + std::to_string(recordedTicks) + ", this run at tick " +
                std::to_string(pc::clock.startTicks) + " (load the page with ?start-ticks=" +
                std::to_string(recordedTicks) + ")";
        return -1;
    }
    session::queueEvents(run, read);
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
