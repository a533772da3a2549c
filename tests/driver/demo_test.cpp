#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "display/graphics.h"
#include "driver/camera.h"
#include "driver/demo_fixture.h"
#include "input/keyboard.h"
#include "palette/palette.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/wind.h"
#include "util/random.h"
#include "util/extended.h"

namespace {

using ::testing::ExitedWithCode;

std::string tail(const std::string& s, const std::string& from) {
    const size_t at = s.rfind(from);
    return at == std::string::npos ? std::string("<missing>") : s.substr(at);
}

// The statistics for a run of a given length in ticks and frames.
struct StatsCase {
    uint32_t startTicks;
    uint16_t ticks;
    int frames;
    const char* expected;  // from "\nShutting Down..." on
};

class DemoStats : public DemoTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(DemoStats, PrintsTheStatisticsLines) {
    const StatsCase& c = GetParam();
    freshMachine(c.startTicks);
    StdoutCapture out;
    demoStartup();
    const uint16_t start = readTicksLow();
    for (int f = 0; f < c.frames; ++f) {
        ASSERT_TRUE(demoRunning());
        demoFrame();
    }
    runClockTo(start, c.ticks);
    demoShutdown();
    EXPECT_EQ(tail(out.take(), "\nShutting Down..."), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DemoStats,
    ::testing::Values(
        StatsCase{0, 40, 100, "\nShutting Down...\nFrames: 100\nClicks: 40\nFrames Per Second: 45.500000"},
        // Across the wrap of the low 16 bits of the count.
        StatsCase{65530, 40, 100, "\nShutting Down...\nFrames: 100\nClicks: 40\nFrames Per Second: 45.500000"},
        // Shorter than 2 ticks: no frame line; one tick still gives a rate.
        StatsCase{0, 1, 5, "\nShutting Down...\nClicks: 1\nFrames Per Second: 91.000000"},
        StatsCase{0, 0, 3, "\nShutting Down...\nClicks: 0"},
        StatsCase{0, 2, 0, "\nShutting Down...\nFrames: 0\nClicks: 2\nFrames Per Second: 0.000000"}));

TEST_F(DemoTest, StartupLoadsPlacesAndListsInOrder) {
    StdoutCapture out;
    demoStartup();
    const std::string text = out.take();
    // The cube's listing first, then the flag's, then the display.
    EXPECT_EQ(text.rfind("\n0: ", 0), 0u);
    const size_t init = text.find("\nCalling Initialize...");
    ASSERT_NE(init, std::string::npos);
    EXPECT_EQ(text.substr(init), "\nCalling Initialize...");
    const Entity& cube = entityTable[0];
    const Entity& flag = entityTable[1];
    EXPECT_GT(cube.numPoints, 0);
    EXPECT_GT(flag.numPoints, 0);
    EXPECT_EQ(flag.flags & 1, 1);
    // Point 0 of each body, as listed, then moved into the scene.
    char first[64];
    std::snprintf(first, sizeof first, "\n0: %f, %f, %f", static_cast<double>(cube.points[0].x - 0.0f),
                  static_cast<double>(cube.points[0].y - 256.0f), static_cast<double>(cube.points[0].z - 50.0f));
    EXPECT_EQ(text.rfind(first, 0), 0u) << text.substr(0, 60);
    EXPECT_EQ(pc::vga.mode, 0x13);
    EXPECT_EQ(pc::vga.dac[100][0], workPalette[100].red);
    EXPECT_NE(workPalette[100].red + workPalette[100].green, 0);
    EXPECT_EQ(ClipRect.right, 319);
}

TEST_F(DemoTest, EscBeforeTheFirstFrameRunsNone) {
    freshMachine(100);
    StdoutCapture out;
    demoStartup();
    headless::pressKey(KEY_ESC);
    headless::advance(0);
    int frames = 0;
    while (demoRunning()) {
        demoFrame();
        ++frames;
    }
    runClockTo(100, 20);
    demoShutdown();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(tail(out.take(), "\nShutting Down..."),
              "\nShutting Down...\nFrames: 0\nClicks: 20\nFrames Per Second: 0.000000");
    EXPECT_EQ(pc::vga.mode, 3);
}

TEST_F(DemoTest, EscEndsTheLoopBeforeTheNextFrame) {
    StdoutCapture out;
    demoStartup();
    int frames = 0;
    while (demoRunning()) {
        demoFrame();
        if (++frames == 7) {
            headless::pressKey(KEY_ESC);
            headless::advance(0);
        }
    }
    demoShutdown();
    out.take();
    EXPECT_EQ(frames, 7);
}

TEST_F(DemoTest, MousePushesSlotZero) {
    stillScene();
    StdoutCapture out;
    demoStartup();
    demoFrame();
    const MassPoint& p = entityTable[0].points[0];
    EXPECT_EQ(p.vx, 0.0f);  // no motion, no push
    EXPECT_EQ(p.x, 0.0f);
    headless::moveMouse(10, -20);
    demoFrame();
    // The push lands before the two damped passes of the step.
    const double damping2 = static_cast<double>(VELOCITY_DAMPING) * static_cast<double>(VELOCITY_DAMPING);
    EXPECT_NEAR(p.vx / damping2, 10 * 0.0087, 1e-7);   // right: +x
    EXPECT_NEAR(p.vy / damping2, 20 * 0.0087, 1e-7);   // away from the user: +y
    EXPECT_EQ(p.vz, 0.0f);
    out.take();
}

TEST_F(DemoTest, CameraFollowsTheCubeAndTheKeysPushBack) {
    stillScene();
    StdoutCapture out;
    demoStartup();
    const Entity& cube = entityTable[0];
    auto run = [](int frames) {
        for (int f = 0; f < frames; ++f) {
            demoFrame();
        }
    };
    run(1000);
    EXPECT_NEAR(Camera.camX, cube.centroidX, 1e-3);
    EXPECT_NEAR(Camera.camY, cube.centroidY - 240.0f, 1e-3);
    EXPECT_NEAR(Camera.camZ, cube.centroidZ + 20.0f, 1e-3);

    headless::pressKey(KEY_UP, true);  // the grey cursor key
    headless::advance(0);
    run(1000);
    EXPECT_NEAR(Camera.camY, cube.centroidY - 278.0f, 1e-3);

    headless::pressKey(KEY_DOWN, true);  // both held: they cancel
    headless::advance(0);
    run(1000);
    EXPECT_NEAR(Camera.camY, cube.centroidY - 240.0f, 1e-3);

    headless::releaseKey(KEY_DOWN, true);
    headless::releaseKey(KEY_UP, true);
    headless::pressKey(KEY_KP_PLUS);
    headless::advance(0);
    run(2000);
    // 2.0 * 0.975 / 0.025 above the follow target.
    EXPECT_NEAR(Camera.camZ, cube.centroidZ + 98.0f, 1e-2);
    headless::releaseKey(KEY_KP_PLUS);
    headless::pressKey(KEY_KP_MINUS);
    headless::advance(0);
    run(2000);
    EXPECT_NEAR(Camera.camZ, cube.centroidZ + 20.0f - 78.0f, 1e-2);
    out.take();
}

TEST_F(DemoTest, InactiveSlotIsNeitherSteppedNorDrawn) {
    stillScene();
    StdoutCapture out;
    demoStartup();
    EXPECT_EQ(entityTable[1].numPoints, 0);
    demoFrame();
    // One point and no springs: nothing drawn at all.
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        ASSERT_EQ(pc::vga.frame[i], 0) << i;
    }
    out.take();
}

TEST_F(DemoTest, NegativePointCountIsNeitherSteppedNorDrawn) {
    StdoutCapture out;
    demoStartup();
    Entity& flag = entityTable[1];
    const int16_t count = flag.numPoints;
    flag.numPoints = -count;
    const MassPoint before = flag.points[0];
    flag.points[0].screenX = 42;
    for (int f = 0; f < 3; ++f) {
        demoFrame();
    }
    EXPECT_EQ(flag.points[0].x, before.x);
    EXPECT_EQ(flag.points[0].z, before.z);
    EXPECT_EQ(flag.points[0].vz, before.vz);
    EXPECT_EQ(flag.points[0].screenX, 42);
    EXPECT_EQ(flag.centroidX, 0.0f);
    flag.numPoints = count;
    out.take();
}

TEST_F(DemoTest, OneGustPerFrameFromTheSeededGenerator) {
    // Both bodies are stepped each frame, but the generator moves on once a
    // frame: the gusts follow its sequence from the start-up tick count.
    freshMachine(777);
    StdoutCapture out;
    demoStartup();
    ASSERT_EQ(entityTable[1].flags & 1, 1);
    float gusts[5];
    for (float& g : gusts) {
        demoFrame();
        g = gust;
    }
    seedRandom(777);
    for (const float g : gusts) {
        const int r = nextRandom();
        EXPECT_EQ(g, static_cast<float>((r % 100 - 50) * static_cast<Extended>(GUST_STEP)));
    }
    out.take();
}

TEST_F(DemoTest, FrameCountPrintsWholePastSixteenBits) {
    stillScene();
    freshMachine(0);
    StdoutCapture out;
    demoStartup();
    const uint16_t start = readTicksLow();
    for (int f = 0; f < 65537; ++f) {
        demoFrame();
    }
    runClockTo(start, 40);
    demoShutdown();
    EXPECT_EQ(tail(out.take(), "\nFrames: "), "\nFrames: 65537\nClicks: 40\nFrames Per Second: 29819.335000");
}

TEST_F(DemoTest, FrameShowsTheSpringsInColour100) {
    StdoutCapture out;
    demoStartup();
    demoFrame();
    int lit = 0;
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        if (pc::vga.frame[i] != 0) {
            ASSERT_EQ(pc::vga.frame[i], 100);
            ++lit;
        }
    }
    EXPECT_GT(lit, 1000);
    // The back buffer is cleared for the next frame.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(backBuffer[i], 0);
    }
    out.take();
}

TEST_F(DemoTest, DemoMainIsTheComposition) {
    StdoutCapture out;
    headless::pressKey(KEY_ESC);  // delivered once the handler is in
    EXPECT_EXIT(
        {
            stdoutToStderr();
            // Esc arrives at the first poll of the machine, which the
            // frame's presentation makes; the loop then stops.
            demoMain();
            std::fflush(stdout);
            std::exit(0);
        },
        ExitedWithCode(0), "Calling Initialize\\.\\.\\.\nShutting Down\\.\\.\\.\nClicks: 0$");
    out.take();
}

TEST_F(DemoTest, FatalExits) {
    std::filesystem::remove(dir + "/cubeh.ent");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            demoStartup();
        },
        ExitedWithCode(0), "^\nShutting Down\\.\\.\\.Bailing! couldn't open cubeh.ent$");
    replace("cubeh.ent", "2 0 0 1 0 0\n1 2 3 1\n");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            demoStartup();
        },
        ExitedWithCode(0), "^\n0: 1.000000, 2.000000, 3.000000\nShutting Down\\.\\.\\.Bailing! Error reading file$");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            fatalCode(-5);
        },
        ExitedWithCode(0), "^\nShutting Down\\.\\.\\.Bailing! -5$");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            fatalMessage("stop");
        },
        ExitedWithCode(0), "^\nShutting Down\\.\\.\\.Bailing! stop$");
}

TEST_F(DemoTest, MissingWorldFileEndsTheStartup) {
    std::filesystem::remove(dir + "/world.dat");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            demoStartup();
        },
        ExitedWithCode(0), "\nShutting Down\\.\\.\\.Bailing! couldn't open world.dat$");
}

TEST_F(DemoTest, MissingPaletteIsReportedAndTheRunGoesOn) {
    std::filesystem::remove(dir + "/da.PAL");
    StdoutCapture out;
    demoStartup();
    demoFrame();
    EXPECT_EQ(tail(out.take(), "\nCalling Initialize..."), "\nCalling Initialize...PAL not found!");
}

// Start-up and frames with a push to the right and away every 50, then the
// flag's last point and the camera.
std::vector<float> pushedRun(int frames) {
    StdoutCapture out;
    demoStartup();
    for (int f = 0; f < frames; ++f) {
        if (f % 50 == 0) {
            headless::moveMouse(15, -5);
        }
        demoFrame();
    }
    out.take();
    const MassPoint& tip = entityTable[1].points[entityTable[1].numPoints - 1];
    return {tip.x, tip.y, tip.z, tip.vx, Camera.camX, Camera.camY, Camera.camZ};
}

TEST_F(DemoTest, AResetAndPowerOnStartTheProgramOver) {
    // A run that leaves the bodies and the camera moved, then what a restart
    // does (demoReset, the machine switched on again) and the same run: the
    // same numbers.  The camera is the state start-up does not set itself.
    freshMachine(5);
    const auto first = pushedRun(120);
    demoReset();
    headless::start(5);
    EXPECT_EQ(pushedRun(120), first);
}

TEST_F(DemoTest, SameStartGivesTheSameRun) {
    auto runOnce = [](uint32_t ticks) {
        freshMachine(ticks);
        resetSimulation();
        return pushedRun(200);
    };
    const auto first = runOnce(5);
    EXPECT_EQ(first, runOnce(5));
    EXPECT_NE(first, runOnce(6));  // another seed, other gusts
}

}  // namespace
