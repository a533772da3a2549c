// The session: the frame loop every host drives.  Stepping it by hand is
// the same run as letting it run; a restart is the same machine as a first
// start; queued input keeps its frames and its order; Esc after N frames
// runs exactly N.
#include <unistd.h>

#include <filesystem>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/camera.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/script.h"
#include "frontend/headless/headless_host.h"
#include "frontend/session/playback.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#include "input/scan_codes.h"
#include "platform/devices.h"
#include "sim/test_bodies.h"
#include "support/machine.h"

namespace {

// Runs from the demo's data folder, and leaves the simulation's tables as
// the other tests expect them.
class SessionTest : public MachineTest {
protected:
    std::string home;
    void SetUp() override {
        MachineTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
        ASSERT_EQ(chdir(SOFTBODY_SOURCE_DIR "/data"), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home.c_str()), 0);
        resetSimulation();
    }

    static session::Config configFrom(const std::string& script, uint32_t startTicks) {
        session::Config config;
        std::string error;
        EXPECT_TRUE(headless::parseScript(script, "test", config.events, error)) << error;
        config.startTicksKnown = true;
        config.startTicks = startTicks;
        return config;
    }

    // The state dump after `frames` frames of a fresh session.
    static std::string stateAfter(const session::Config& config, uint32_t frames, std::string* statistics = nullptr) {
        session::Session s;
        std::string error;
        EXPECT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        while (s.frame < frames && session::step(s)) {
        }
        const std::string dump = common::formatStateDump(Camera);
        session::finish(s);
        if (statistics != nullptr) {
            *statistics = shutdownLines(quiet.take());
        }
        return dump;
    }

    // A recording a session wrote, loaded and replayed headless from its
    // own start ticks to its end, every check verified.
    struct Replay {
        std::string error;  // the load's or the open's fault; empty when it ran
        headless::RecordingInfo info;
        int status = -1;
        bool diverged = false;
        uint32_t checksEqual = 0;
        uint32_t frame = 0;
    };
    static Replay replayed(const std::string& path, const std::string& name) {
        Replay r;
        session::Config again;
        if (!headless::loadScript(path, again.events, r.error, &r.info)) {
            return r;
        }
        again.startTicksKnown = true;
        again.startTicks = static_cast<uint32_t>(r.info.startTicks);
        again.replayName = name;
        again.checks = r.info.checks;
        again.escAfterGiven = true;
        again.escAfter = r.info.end;
        session::Session s;
        if (!session::open(s, again, session::HEADLESS_HOST, r.error)) {
            return r;
        }
        StdoutCapture quiet;
        r.status = session::run(s);
        r.diverged = s.diverged;
        r.checksEqual = s.checksEqual;
        r.frame = s.frame;
        return r;
    }

    // What the program printed from its last shutdown on: the frames, the
    // clicks of the clock, the rate.
    static std::string shutdownLines(const std::string& printed) {
        const size_t at = printed.rfind("Shutting Down...");
        return at == std::string::npos ? "" : printed.substr(at);
    }
};

const char* const PUSHES =
    "3 mouse 40 -25\n"
    "5 buttons 1\n"
    "9 key up down\n"
    "30 key up up\n"
    "31 mouse -60 10\n"
    "40 buttons 0\n";

TEST_F(SessionTest, ARestartIsTheMachineOfAFirstStart) {
    const session::Config config = configFrom(PUSHES, 4321);
    const std::string fresh = stateAfter(config, 60);

    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(s);
    while (s.frame < 45 && session::step(s)) {
    }
    // Everything the first boot moved (bodies, camera, gust, key table,
    // clock, mouse) is put back; the script goes on at the frames it names,
    // so the second boot is given the same events again.
    session::restart(s);
    EXPECT_EQ(s.frame, 0u);
    s.nextEvent = 0;
    while (s.frame < 60 && session::step(s)) {
    }
    EXPECT_EQ(common::formatStateDump(Camera), fresh);
    session::finish(s);
}

TEST_F(SessionTest, EventsQueuedLateKeepTheirFramesAndTheirOrder) {
    // The same input in one script, or queued in pieces while the run goes
    // on (an event for a frame already run goes with the next frame).
    const std::string whole = stateAfter(configFrom("3 mouse 40 -25\n3 mouse -7 2\n9 key up down\n30 key up up\n", 7), 50);

    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, configFrom("30 key up up\n", 7), session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(s);
    std::vector<headless::InputEvent> late;
    ASSERT_TRUE(headless::parseScript("3 mouse 40 -25\n9 key up down\n3 mouse -7 2\n", "late", late, error)) << error;
    while (s.frame < 3 && session::step(s)) {
    }
    session::queueEvents(s, late);
    while (s.frame < 50 && session::step(s)) {
    }
    EXPECT_EQ(common::formatStateDump(Camera), whole);
    session::finish(s);
}

TEST_F(SessionTest, EscAfterNFramesRunsExactlyN) {
    struct Case {
        uint32_t escAfter;
        const char* script;
        uint32_t frames;
    };
    const Case cases[] = {
        {0, "", 0},
        {1, "", 1},
        {25, "2 mouse 5 5\n", 25},
        // The script's own Esc, delivered before frame 4's Esc test, ends
        // the run sooner.
        {10, "4 key esc down\n", 4},
    };
    for (const Case& c : cases) {
        session::Config config = configFrom(c.script, 0);
        config.escAfterGiven = true;
        config.escAfter = c.escAfter;
        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        const int status = session::run(s);
        const std::string text = quiet.take();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s.frame, c.frames) << c.script;
        EXPECT_NE(text.find("Shutting Down..."), std::string::npos) << text;
    }
}

// Random input for a run: sweeps of the mouse, the buttons, the camera keys
// (grey and plain) held and let go.
struct InputStream {
    uint32_t state;
    int next(int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
    }
    std::string script(uint32_t frames) {
        static const char* const KEYS[] = {"up", "down", "kp_plus", "kp_minus", "grey_up", "grey_down"};
        std::string text;
        for (uint32_t f = 0; f < frames; f += 1 + static_cast<uint32_t>(next(9))) {
            const std::string at = std::to_string(f) + " ";
            switch (next(4)) {
            case 0: text += at + "mouse " + std::to_string(next(81) - 40) + " " + std::to_string(next(81) - 40) + "\n"; break;
            case 1: text += at + "buttons " + std::to_string(next(8)) + "\n"; break;
            default: text += at + "key " + KEYS[next(6)] + (next(2) == 0 ? " down\n" : " up\n"); break;
            }
        }
        return text;
    }
    // Input straight into the machine, outside any script.
    void disturb() {
        switch (next(3)) {
        case 0: headless::moveMouse(next(201) - 100, next(201) - 100); break;
        case 1: headless::setButtons(static_cast<uint16_t>(next(8))); break;
        default: headless::pressKey(KEY_UP, next(2) == 0); break;
        }
    }
};

// Seeking a replay back and forth lands on the states of the straight run,
// with no more snapshots kept than the bound, however long the run.
TEST_F(SessionTest, SeekingAReplayLandsOnTheStraightRunsStates) {
    InputStream in{77};
    session::Config config = configFrom(in.script(3000), 99);
    config.replayName = "replay";
    std::vector<std::string> straight;
    {
        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        straight.push_back(common::formatStateDump(Camera));
        while (s.frame < 3000 && session::step(s)) {
            straight.push_back(common::formatStateDump(Camera));
        }
        session::finish(s);
    }
    config.escAfterGiven = true;
    config.escAfter = 3000;
    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(s);
    session::Timeline t;
    session::noteFrame(s, t);
    EXPECT_EQ(session::survey(s, t), 3000u);
    EXPECT_EQ(s.frame, 0u);
    EXPECT_LE(t.snapshots.size(), session::MAX_SNAPSHOTS);
    for (uint32_t to : {123u, 2999u, 1u, 1500u, 1499u, 0u, 2000u, 3000u, 7u}) {
        EXPECT_TRUE(session::seek(s, t, to)) << to;
        EXPECT_EQ(s.frame, to);
        EXPECT_EQ(common::formatStateDump(Camera), straight[to]) << "after seeking to " << to;
    }
    session::finish(s);
}

// A live run goes back a stretch and on again from its own recording: the
// state it had then, whatever came to the machine meanwhile.
TEST_F(SessionTest, ALiveRunRewindsThroughItsOwnRecording) {
    session::Config config = configFrom("", 5);
    config.keepRecording = true;
    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(s);
    session::Timeline t;
    session::noteFrame(s, t);
    InputStream in{5};
    std::vector<std::string> seen = {common::formatStateDump(Camera)};
    while (s.frame < 400) {
        in.disturb();  // live input, straight into the machine
        ASSERT_TRUE(session::step(s));
        session::noteFrame(s, t);
        seen.push_back(common::formatStateDump(Camera));
    }
    for (uint32_t to : {330u, 250u, 249u, 100u}) {
        ASSERT_TRUE(session::seek(s, t, to)) << to;
        EXPECT_EQ(common::formatStateDump(Camera), seen[to]) << "after rewinding to " << to;
    }
    // On from there: a new branch, without the input of the old one.
    ASSERT_TRUE(session::step(s));
    EXPECT_EQ(s.frame, 101u);
    session::finish(s);
}

// Taking over a replay: the recording made holds the replayed past and the
// user's input after it, and plays back with every check equal.
TEST_F(SessionTest, ARecordingOfATakenOverReplayPlaysBackWithEveryCheckEqual) {
    InputStream in{31};
    const std::string path = std::string(SOFTBODY_BINARY_DIR) + "/test-scratch/taken-over.rec";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    session::Config config = configFrom(in.script(600), 4242);
    config.replayName = "replay";
    config.recordPath = path;
    {
        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        session::Timeline t;
        session::noteFrame(s, t);
        while (s.frame < 333 && session::step(s)) {
            session::noteFrame(s, t);
        }
        // Back and forth first, as a viewer would, then the user's input.
        ASSERT_TRUE(session::seek(s, t, 120));
        ASSERT_TRUE(session::seek(s, t, 250));
        session::takeOver(s);
        while (s.frame < 500) {
            in.disturb();
            ASSERT_TRUE(session::step(s));
        }
        headless::pressKey(KEY_ESC);
        EXPECT_FALSE(session::step(s));
        EXPECT_EQ(session::finish(s), 0);
    }
    const Replay r = replayed(path, "again");
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.info.ended);
    EXPECT_EQ(r.info.end, 500u);
    EXPECT_EQ(r.info.checks.size(), 8u);  // 70, 140, ... 490, and 500
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.diverged);
    EXPECT_EQ(r.checksEqual, 8u);
}

// However long the run, the timeline holds at most MAX_SNAPSHOTS
// snapshots, evenly spaced, the spacing doubled as often as needed: a
// million frames cost no more memory than a few thousand.
TEST_F(SessionTest, ATimelineOfAMillionFramesKeepsItsBound) {
    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, configFrom("", 0), session::HEADLESS_HOST, error)) << error;
    StdoutCapture quiet;
    session::start(s);
    session::Timeline t;
    for (uint32_t f = 0; f <= 1000000; ++f) {
        s.frame = f;
        session::noteFrame(s, t);
        ASSERT_LE(t.snapshots.size(), session::MAX_SNAPSHOTS) << "at frame " << f;
    }
    EXPECT_EQ(t.spacing, session::FIRST_SNAPSHOT_SPACING * 128u);  // 140 to 17920: seven doublings
    for (size_t i = 0; i < t.snapshots.size(); ++i) {
        EXPECT_EQ(t.snapshots[i]->frame, i * t.spacing);
    }
    s.frame = 0;
    session::finish(s);
}

// A restart ends the recording of the boot before it, written whole, and
// records the new start into a numbered name beside it: each plays back
// with every check equal.
TEST_F(SessionTest, ARestartEndsOneRecordingAndStartsTheNextBesideIt) {
    const std::string dir = std::string(SOFTBODY_BINARY_DIR) + "/test-scratch/restart-recordings";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    InputStream in{8};
    session::Config config = configFrom("", 600);
    config.recordPath = dir + "/run.rec";
    {
        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        for (uint32_t boot = 0; boot < 2; ++boot) {
            while (s.frame < 100 + 50 * boot) {
                in.disturb();
                ASSERT_TRUE(session::step(s));
            }
            if (boot == 0) {
                session::restart(s);
            }
        }
        headless::pressKey(KEY_ESC);
        EXPECT_FALSE(session::step(s));
        EXPECT_EQ(session::finish(s), 0);
    }
    const struct {
        const char* name;
        uint32_t end;
    } made[] = {{"run.rec", 100}, {"run-0001.rec", 150}};
    for (const auto& m : made) {
        const Replay r = replayed(dir + "/" + m.name, m.name);
        ASSERT_EQ(r.error, "") << m.name;
        EXPECT_EQ(r.info.end, m.end) << m.name;
        EXPECT_EQ(r.status, 0) << m.name;
        EXPECT_FALSE(r.diverged) << m.name;
        EXPECT_EQ(r.checksEqual, r.info.checks.size()) << m.name;
        EXPECT_EQ(r.frame, m.end);
    }
}

// A recording never grows past what the reader takes: a full one ends
// where it filled, written whole, loads and replays with every check equal,
// and the run goes on.
TEST_F(SessionTest, AFullRecordingEndsWhereItFilledAndStaysReadable) {
    const std::string path = std::string(SOFTBODY_BINARY_DIR) + "/test-scratch/full.rec";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    InputStream in{12};
    session::Config config = configFrom(in.script(600), 77);
    config.recordPath = path;
    config.recordLimit = 2000;
    {
        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        while (s.frame < 600) {
            ASSERT_TRUE(session::step(s));
        }
        EXPECT_EQ(session::finish(s), 0);
    }
    EXPECT_LE(std::filesystem::file_size(path), 2000u);
    const Replay r = replayed(path, "full");
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.info.ended);
    EXPECT_GT(r.info.end, 0u);
    EXPECT_LT(r.info.end, 600u);
    EXPECT_EQ(r.info.startTicks, 77u);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.diverged);
    EXPECT_EQ(r.checksEqual, r.info.checks.size());
}

TEST(Playback, FramesPerDisplaySlotFollowTheSpeed) {
    const struct {
        int speedLog2;
        bool paused;
        uint32_t framesIn16Slots;
    } cases[] = {{0, false, 16}, {3, false, 128}, {1, false, 32}, {-1, false, 8}, {-3, false, 2}, {2, true, 0}};
    for (const auto& c : cases) {
        session::Playback p;
        p.speedLog2 = c.speedLog2;
        p.paused = c.paused;
        uint32_t frames = 0;
        for (int i = 0; i < 16; ++i) {
            frames += session::framesThisSlot(p);
        }
        EXPECT_EQ(frames, c.framesIn16Slots) << c.speedLog2;
    }
}

// Restoring a snapshot of frame F and running to G gives the state of
// running straight to G, however the run went on after the snapshot (other
// input, a restart from another tick, frames past G).  Whatever the
// snapshot leaves out shows as another state at G.
TEST_F(SessionTest, ASnapshotRestoredRunsOnAsTheRunItWasTakenFrom) {
    InputStream in{2024};
    for (int trial = 0; trial < 12; ++trial) {
        const uint32_t f = 1 + static_cast<uint32_t>(in.next(200));
        const uint32_t g = f + 1 + static_cast<uint32_t>(in.next(150));
        const session::Config config = configFrom(in.script(g + 20), static_cast<uint32_t>(in.next(0x1800b0)));
        std::string straightStatistics;
        const std::string straight = stateAfter(config, g, &straightStatistics);

        session::Session s;
        std::string error;
        ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        while (s.frame < f && session::step(s)) {
        }
        session::Snapshot snapshot;
        session::takeSnapshot(s, snapshot);
        const uint64_t atF = session::stateHash();
        while (s.frame < g + 30 && session::step(s)) {
            in.disturb();
        }
        s.config.startTicks += 1000;
        session::restart(s);
        for (int i = 0; i < 40 && session::step(s); ++i) {
            in.disturb();
        }
        session::restoreSnapshot(s, snapshot);
        EXPECT_EQ(s.frame, f);
        EXPECT_EQ(session::stateHash(), atF) << "trial " << trial;
        while (s.frame < g && session::step(s)) {
        }
        EXPECT_EQ(common::formatStateDump(Camera), straight) << "trial " << trial << ": F " << f << ", G " << g;
        session::finish(s);
        EXPECT_EQ(shutdownLines(quiet.take()), straightStatistics) << "trial " << trial;
    }
}

}  // namespace
