// The session: the frame loop every host drives.  Stepping it by hand is
// the same run as letting it run; a restart is the same machine as a first
// start; queued input keeps its frames and its order; Esc after N frames
// runs exactly N.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/camera.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/script.h"
#include "frontend/session/session.h"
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
    static std::string stateAfter(const session::Config& config, uint32_t frames) {
        session::Session s;
        std::string error;
        EXPECT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
        StdoutCapture quiet;
        session::start(s);
        while (s.frame < frames && session::step(s)) {
        }
        const std::string dump = common::formatStateDump(Camera);
        session::finish(s);
        return dump;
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

}  // namespace
