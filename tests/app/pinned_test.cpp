// The pinned run: a scripted headless run whose state dumps, frame memory
// and DAC at chosen frames are checked in under tests/app/pinned/, with a
// hash of the whole trigonometric tables.  Any change to the numbers the
// simulation, the wireframe or the tables compute fails here; a change meant
// to alter them regenerates the files on purpose (tests/app/pinned/README.md).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/camera.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "frontend/common/state_dump.h"
#include "frontend/session/session.h"
#include "platform/devices.h"
#include "sim/test_bodies.h"
#include "sprites/trig.h"
#include "support/child_process.h"
#include "support/machine.h"

namespace {

constexpr uint32_t PINNED_START_TICKS = 12345;
constexpr uint32_t PINNED_FRAMES = 1001;
constexpr uint32_t PINNED_AT[] = {0, 1, 60, 299, 1000};

const std::string pinnedDir() { return std::string(SOFTBODY_SOURCE_DIR) + "/tests/app/pinned"; }

std::string dumpName(uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04u.dump", frame);
    return name;
}

// FNV-1a, 64 bits: the same value for the same bytes on every machine.
uint64_t fnv1a(const uint8_t* bytes, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// A table of 32-bit entries hashed as little-endian bytes, whatever the
// machine's own order.
uint64_t tableHash(const int32_t* table, int n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = static_cast<uint32_t>(table[i]);
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        h = fnv1a(b, 4, h);
    }
    return h;
}

std::string hex64(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

bool regenerating() {
    const char* v = std::getenv("SOFTBODY_REGENERATE_PINNED");
    return v != nullptr && std::string(v) == "1";
}

// Compares text with the checked-in file, or writes the file when the
// pinned files are being regenerated.
void pinned(const std::string& name, const std::string& text) {
    const std::string path = pinnedDir() + "/" + name;
    if (regenerating()) {
        writeWholeFileOrFail(path, text);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing (see tests/app/pinned/README.md)";
    const std::string expected = readWholeFile(path);
    EXPECT_TRUE(text == expected) << name << " differs from the pinned file";
}

// What a headless run records of each pinned frame: the state dump, then
// one line of hashes.
struct Recorded {
    std::vector<std::string> dumps;
    std::string hashes;
};

void recordPinnedFrame(uint32_t frame, Recorded& out) {
    out.dumps.push_back(common::formatStateDump(Camera));
    out.hashes += "frame " + std::to_string(frame) + " memory " + hex64(fnv1a(pc::vga.frame, pc::FRAME_BYTES)) +
                  " dac " + hex64(fnv1a(&pc::vga.dac[0][0], sizeof pc::vga.dac)) + "\n";
}

// The headless run of the executable, in this process: the session the
// program runs, stepped frame by frame so that the pinned frames can be
// recorded as they end.
Recorded runPinnedInProcess() {
    session::Config config;
    std::string error;
    EXPECT_TRUE(headless::loadScript(pinnedDir() + "/input.txt", config.events, error)) << error;
    config.startTicksKnown = true;
    config.startTicks = PINNED_START_TICKS;
    config.escAfterGiven = true;
    config.escAfter = PINNED_FRAMES;
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir((std::string(SOFTBODY_SOURCE_DIR) + "/data").c_str()), 0);

    session::Session run;
    EXPECT_TRUE(session::open(run, config, session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(run);
    Recorded out;
    while (session::step(run)) {
        const uint32_t frame = run.frame - 1;
        for (uint32_t at : PINNED_AT) {
            if (at == frame) {
                recordPinnedFrame(frame, out);
            }
        }
    }
    EXPECT_EQ(session::finish(run), 0);
    quiet.take();
    EXPECT_EQ(run.frame, PINNED_FRAMES);
    EXPECT_EQ(chdir(here), 0);
    resetSimulation();
    return out;
}

TEST(Pinned, StateDumpsAndFrameHashesOfTheScriptedRun) {
    const Recorded run = runPinnedInProcess();
    ASSERT_EQ(run.dumps.size(), std::size(PINNED_AT));
    for (size_t i = 0; i < run.dumps.size(); ++i) {
        pinned(dumpName(PINNED_AT[i]), run.dumps[i]);
    }
    pinned("frames.txt", run.hashes);
}

TEST(Pinned, TrigTables) {
    buildTrigTables();
    pinned("trig.txt", "sin " + hex64(tableHash(sinTable, TRIG_ENTRIES)) + "\ncos " +
                           hex64(tableHash(cosTable, TRIG_ENTRIES)) + "\n");
}

// The executable's own --dump of the same run gives the pinned bytes: the
// in-process run above is the run users get.
TEST(Pinned, ExecutableDumpsMatch) {
    if (regenerating()) {
        GTEST_SKIP() << "regenerating the pinned files";
    }
    const std::string dir = scratchDir();
    std::vector<std::string> args = {"--headless", "--data", std::string(SOFTBODY_SOURCE_DIR) + "/data",
                                     "--frames", std::to_string(PINNED_FRAMES), "--start-ticks",
                                     std::to_string(PINNED_START_TICKS), "--input", pinnedDir() + "/input.txt"};
    for (uint32_t at : PINNED_AT) {
        args.push_back("--dump");
        args.push_back(std::to_string(at) + ":" + dir + "/" + dumpName(at));
    }
    const ChildRun run = runSoftbody(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (uint32_t at : PINNED_AT) {
        EXPECT_TRUE(readWholeFile(dir + "/" + dumpName(at)) == readWholeFile(pinnedDir() + "/" + dumpName(at)))
            << dumpName(at);
    }
}

}  // namespace
