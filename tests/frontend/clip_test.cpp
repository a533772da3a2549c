// A clip of the recent past, rendered a few frames at a time while the run
// goes on: its frames are the ones the run showed, and the run itself (its
// state, its recording) is the run it would have been without the clip.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "frontend/common/frame_rgb.h"
#include "frontend/common/recorder.h"
#include "frontend/headless/script.h"
#include "frontend/session/clip.h"
#include "frontend/session/playback.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#include "sim/test_bodies.h"
#include "support/apng_reader.h"
#include "support/machine.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so a missing clip shows up only
// in what readApng makes of no bytes.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The clip is asked for with 120 frames of the run still to come, which leaves it turns to be
// rendered in. LENGTH must not exceed ASKED_AT, or fewer frames than LENGTH would lie behind the
// request.
constexpr uint32_t RUN = 420;
constexpr uint32_t ASKED_AT = 300;  // the clip is asked for after this many frames
constexpr uint32_t LENGTH = 200;

// The picture on show now, as RGB: pixel i fills bytes 3i to 3i + 2, the layout the PNG reader's
// frames are compared in. The static frame is filled anew on each call.
std::vector<uint8_t> shownRgb() {
    static common::ShownFrame f;
    common::frameAsShown(f);
    std::vector<uint8_t> out(pc::FRAME_BYTES * 3);
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        const uint8_t* c = f.colour[f.index[i]];
        std::copy(c, c + 3, out.begin() + i * 3);
    }
    return out;
}

// Runs each test from the data folder. The working folder belongs to the whole process, so
// TearDown has to put back the one SetUp noted in home.
class ClipTest : public MachineTest {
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

    // The same script and the same start tick for each run, so that two runs can differ only by
    // the clip.
    static session::Config liveConfig() {
        session::Config config;
        std::string error;
        EXPECT_TRUE(headless::parseScript("20 mouse 400 -300\n21 buttons 1\n80 buttons 0\n150 mouse -250 90\n"
                                          "310 key up down\n330 key up up\n",
                                          "push", config.events, error))
            << error;
        config.startTicksKnown = true;
        config.startTicks = 4242;
        config.keepRecording = true;
        return config;
    }

    // What one run leaves to be compared with another. frames[k] is the picture after step k + 1:
    // the state before the first step is noted in the timeline but has no entry here.
    struct Live {
        uint64_t hash = 0;
        std::string recording;
        std::vector<std::vector<uint8_t>> frames;  // what each frame showed
        uint32_t clipTurns = 0;
        bool clipSaved = false;
        std::string error;
    };

    // The live run of RUN frames, a timeline noted as the window does; with
    // a clip path, the clip asked for after ASKED_AT frames and rendered a
    // turn after each frame.
    static Live runLive(const std::string& clipPath) {
        Live live;
        session::Session s;
        std::string error;
        EXPECT_TRUE(session::open(s, liveConfig(), session::HEADLESS_HOST, error)) << error;
        session::Timeline t;
        session::Clip clip;
        StdoutCapture quiet;
        session::start(s);
        session::noteFrame(s, t);
        while (s.frame < RUN && session::step(s)) {
            session::noteFrame(s, t);
            // Taken before the clip gets its turn below, so the picture is the one the run's own
            // step left.
            live.frames.push_back(shownRgb());
            // The frame just stepped is in the timeline by now, so the clip can end with it.
            if (!clipPath.empty() && s.frame == ASKED_AT) {
                common::CaptureSettings settings;
                EXPECT_TRUE(session::startClip(clip, s, t, LENGTH, clipPath, settings, live.error)) << live.error;
            }
            if (session::clipActive(clip)) {
                ++live.clipTurns;
                // A turn has a budget of 300 microseconds. The first comes in the same pass as the
                // request, so frames 300 to 420 give 121 turns at most.
                session::continueClip(clip, s, std::chrono::microseconds(300));
                if (session::clipReady(clip)) {
                    live.clipSaved = session::finishClip(clip, s, live.error);
                }
            }
        }
        if (session::clipActive(clip)) {
            // The run is over first: the rest at once, as the window does.
            live.clipSaved = session::finishClip(clip, s, live.error);
        }
        // Neither call takes the session, as both read state shared by the process; they are made
        // before session::finish ends the run.
        live.hash = session::stateHash();
        live.recording = common::recordedScript();
        session::finish(s);
        return live;
    }
};

TEST_F(ClipTest, HoldsTheFramesShownAndLeavesTheRunAsItWas) {
    const std::string path = (fs::path(SOFTBODY_BINARY_DIR) / "test-scratch" / "clip.png").string();
    fs::create_directories(fs::path(path).parent_path());
    // A file from an earlier run of the test must not pass for this one's.
    fs::remove(path);
    const Live plain = runLive("");
    const Live clipped = runLive(path);
    ASSERT_TRUE(clipped.clipSaved) << clipped.error;
    // Rendered over several turns, not at once.
    EXPECT_GT(clipped.clipTurns, 2u);
    EXPECT_EQ(clipped.hash, plain.hash);
    EXPECT_EQ(clipped.recording, plain.recording);
    const Apng a = readApng(readWholeFile(path));
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.frames.size(), LENGTH);
    for (uint32_t k = 0; k < LENGTH; ++k) {
        // The pictures come from the run without a clip, so the clip cannot have touched what it
        // is measured by. Clip frame 0 is plain.frames[100] and clip frame 199 is
        // plain.frames[299], the last one shown before the request.
        ASSERT_EQ(a.frames[k].rgb, plain.frames[ASKED_AT - LENGTH + k]) << "clip frame " << k;
    }
}

TEST_F(ClipTest, IsShorterNearTheStartAndOneAtATime) {
    session::Session s;
    std::string error;
    ASSERT_TRUE(session::open(s, liveConfig(), session::HEADLESS_HOST, error)) << error;
    session::Timeline t;
    session::Clip clip;
    StdoutCapture quiet;
    session::start(s);
    session::noteFrame(s, t);
    const common::CaptureSettings settings;
    const std::string path = (fs::path(SOFTBODY_BINARY_DIR) / "test-scratch" / "short-clip.png").string();
    // The start has been noted but no step taken, and that alone does not make a clip.
    EXPECT_FALSE(session::startClip(clip, s, t, LENGTH, path, settings, error));
    EXPECT_EQ(error, "no frame to save yet");
    while (s.frame < 50 && session::step(s)) {
        session::noteFrame(s, t);
    }
    ASSERT_TRUE(session::startClip(clip, s, t, LENGTH, path, settings, error)) << error;
    // The range is half open: 0 up to but not including 50 makes the 50 frames read back below,
    // where LENGTH asked for 200.
    EXPECT_EQ(clip.first, 0u);
    EXPECT_EQ(clip.end, 50u);
    // The refusal must leave the first clip as it was, since that clip is finished next and still
    // has to hold its 50 frames.
    EXPECT_FALSE(session::startClip(clip, s, t, LENGTH, path, settings, error));
    EXPECT_EQ(error, "a clip is being saved already (" + path + ")");
    // No turn was given to this clip, so finishClip has all of its rendering to do.
    ASSERT_TRUE(session::finishClip(clip, s, error)) << error;
    EXPECT_EQ(readApng(readWholeFile(path)).frames.size(), 50u);
    session::finish(s);
}

}  // namespace
