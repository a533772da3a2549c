// The window front end under SDL's dummy video driver: the window opens,
// frames arrive, events pushed into SDL's queue reach the program.
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "display/graphics.h"
#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/sdl/sdl_front.h"
#include "input/keyboard.h"
#include "sim/entity.h"
#include "support/machine.h"

namespace {

namespace fs = std::filesystem;

void pushKey(SDL_Scancode key, bool down, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushButton(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class Window : public MachineTest {
protected:
    std::string dir;
    std::string home;
    size_t shownColours = 0;

    static size_t coloursInWindow() {
        std::vector<uint32_t> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(sdlfront::readBack(pixels, w, h));
        std::sort(pixels.begin(), pixels.end());
        return static_cast<size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    }

    void SetUp() override {
        MachineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = scratchDir();
        home = fs::current_path().string();
    }
    void TearDown() override {
        sdlfront::close();
        setKeyboardHandler(0);
        fs::current_path(home);
    }
    void open(sdlfront::WindowConfig config = {}) {
        config.screenshotDir = dir;
        std::string error;
        ASSERT_TRUE(sdlfront::open(config, error)) << error;
    }
    // The bytes waiting for interrupt 9.
    static std::vector<uint8_t> queued() {
        std::vector<uint8_t> bytes;
        for (uint32_t i = pc::kbc.head; i != pc::kbc.tail; ++i) {
            bytes.push_back(pc::kbc.queue[i % pc::KbcDevice::QUEUE]);
        }
        return bytes;
    }
    // The demo in the window, frame by frame as softbody drives it, with
    // the given events pushed into SDL before frame `at`.
    struct Push {
        int at;
        void (*push)();
    };
    int runDemo(int frames, const std::vector<Push>& pushes, std::string* output = nullptr) {
        fs::current_path(SOFTBODY_DATA_DIR);
        freshMachine();
        Camera = {0.0f, 0.0f, 0.0f};
        StdoutCapture capture;
        demoStartup();
        int frame = 0;
        for (; frame < frames; ++frame) {
            for (const Push& p : pushes) {
                if (p.at == frame) {
                    p.push();
                }
            }
            headless::advanceTo(static_cast<uint64_t>(frame) * pc::NANOS_PER_SECOND / 70);
            sdlfront::pumpEvents();
            pc::serviceInterrupts();
            if (sdlfront::quitRequested() || !demoRunning()) {
                break;
            }
            demoFrame();
            sdlfront::present();
            if (frame == 15) {
                shownColours = coloursInWindow();
            }
        }
        demoShutdown();
        const std::string text = capture.take();
        if (output != nullptr) {
            *output = text;
        }
        fs::current_path(home);
        return frame;
    }
};

TEST_F(Window, OpensAtAWholeScaleAndShowsTheFrameThroughTheDac) {
    sdlfront::WindowConfig config;
    config.scale = 2;
    open(config);
    int w = 0;
    int h = 0;
    sdlfront::outputSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    pc::setVideoMode(0x13);
    pc::vga.dac[7][0] = 63;  // colour 7 pure red
    pc::vga.dac[7][1] = 0;
    pc::vga.dac[7][2] = 0;
    pc::vga.frame[10 * 320 + 20] = 7;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(sdlfront::readBack(pixels, w, h));
    // Frame pixel (20, 10) is the 2x2 block at (40, 20).
    for (int y = 20; y < 22; ++y) {
        for (int x = 40; x < 42; ++x) {
            EXPECT_EQ(pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF, 0xFF0000u) << x << "," << y;
        }
    }
    EXPECT_EQ(pixels[static_cast<size_t>(20 * w + 42)] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[static_cast<size_t>(22 * w + 40)] & 0xFFFFFF, 0u);
}

TEST_F(Window, AspectGivesFourThirdsWithEveryRowFromOneFrameRow) {
    sdlfront::WindowConfig config;
    config.scale = 3;
    config.aspect = true;
    open(config);
    int w = 0;
    int h = 0;
    sdlfront::outputSize(w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    pc::setVideoMode(0x13);
    pc::vga.dac[9][1] = 63;
    for (int x = 0; x < 320; ++x) {
        pc::vga.frame[100 * 320 + x] = 9;  // one green row
    }
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(sdlfront::readBack(pixels, w, h));
    int greenRows = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t c = pixels[static_cast<size_t>(y * w + 480)] & 0xFFFFFF;
        EXPECT_TRUE(c == 0 || c == 0x00FF00u) << y;  // nearest neighbour: nothing in between
        greenRows += c == 0x00FF00u;
    }
    EXPECT_TRUE(greenRows == 3 || greenRows == 4) << greenRows;  // 1.2 x 3 rows
}

TEST_F(Window, KeysBecomeSetOneBytesAndTheHostKeepsF12AndAltEnter) {
    open();
    pushKey(SDL_SCANCODE_UP, true);
    pushKey(SDL_SCANCODE_KP_PLUS, true);
    pushKey(SDL_SCANCODE_UP, false);
    pushKey(SDL_SCANCODE_F12, true);
    pushKey(SDL_SCANCODE_F12, false);
    pushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    sdlfront::pumpEvents();
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x48, 0x4E, 0xE0, 0xC8}));
    EXPECT_TRUE(sdlfront::isFullscreen());
    EXPECT_TRUE(fs::exists(dir + "/softbody-0001.png"));
}

TEST_F(Window, TypematicRepeatsSendTheMakeCodeAgain) {
    open();
    pushKey(SDL_SCANCODE_DOWN, true);
    for (int i = 0; i < 2; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_DOWN;
        SDL_PushEvent(&e);
    }
    pushKey(SDL_SCANCODE_DOWN, false);
    sdlfront::pumpEvents();
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}));
}

TEST_F(Window, F12NumbersItsScreenshotsAndPrintsTheName) {
    open();
    pc::setVideoMode(0x13);
    StdoutCapture capture;
    for (int i = 0; i < 2; ++i) {
        pushKey(SDL_SCANCODE_F12, true);
        pushKey(SDL_SCANCODE_F12, false);
        sdlfront::pumpEvents();
    }
    EXPECT_EQ(capture.take(), "\nScreenshot softbody-0001.png\nScreenshot softbody-0002.png");
    EXPECT_TRUE(fs::exists(dir + "/softbody-0002.png"));
    EXPECT_TRUE(queued().empty());
}

TEST_F(Window, MotionAndButtonsReachTheMouseDriver) {
    open();
    pushMotion(12, -5);
    pushMotion(3, 1);
    pushButton(SDL_BUTTON_LEFT, true);
    pushButton(SDL_BUTTON_RIGHT, true);
    pushButton(SDL_BUTTON_LEFT, false);
    sdlfront::pumpEvents();
    EXPECT_EQ(pc::mouse.mickeyX, 15 * sdlfront::MICKEYS_PER_PIXEL);
    EXPECT_EQ(pc::mouse.mickeyY, -4 * sdlfront::MICKEYS_PER_PIXEL);
    EXPECT_EQ(pc::mouse.buttons, 2);
}

TEST_F(Window, LosingFocusReleasesHeldKeys) {
    open();
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_RIGHT, true);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    sdlfront::pumpEvents();
    const auto q = queued();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(std::count(q.begin() + 3, q.end(), 0x9E), 1);
    EXPECT_EQ(std::count(q.begin() + 3, q.end(), 0xCD), 1);
}

TEST_F(Window, UpMovesTheCameraMotionPushesTheCubeEscEndsWithStatistics) {
    open();
    std::string plainOut;
    const int plainFrames = runDemo(20, {}, &plainOut);
    EXPECT_EQ(plainFrames, 20);
    EXPECT_GE(sdlfront::presentedFrames(), 20u);
    const CameraPosition plainCamera = Camera;
    const float plainVx = entityTable[0].points[0].vx;

    std::string out;
    const int frames = runDemo(40,
                               {{2, [] { pushKey(SDL_SCANCODE_UP, true); }},
                                {10, [] { pushMotion(300, 0); }},
                                {10, [] { pushKey(SDL_SCANCODE_UP, false); }},
                                {20, [] { pushKey(SDL_SCANCODE_ESCAPE, true); }}},
                               &out);
    EXPECT_EQ(frames, 20);  // Esc before frame 20: frames 0 to 19 ran
    EXPECT_LT(Camera.camY, plainCamera.camY - 5.0f);
    EXPECT_GT(entityTable[0].points[0].vx, plainVx);
    EXPECT_NE(out.find("\nShutting Down...\nFrames: 20\nClicks: 5\nFrames Per Second: "), std::string::npos) << out;
    // What the window showed mid-run was the wireframe: the background and
    // the spring colour, nothing else.
    EXPECT_EQ(shownColours, 2u);
}

TEST_F(Window, ClosingTheWindowEndsTheRunAsEscDoes) {
    open();
    std::string out;
    const int frames = runDemo(50,
                               {{7, [] {
                                     SDL_Event e{};
                                     e.type = SDL_QUIT;
                                     SDL_PushEvent(&e);
                                 }}},
                               &out);
    EXPECT_EQ(frames, 7);
    EXPECT_TRUE(sdlfront::quitRequested());
    EXPECT_NE(out.find("\nShutting Down...\nClicks: 1\nFrames Per Second: "), std::string::npos) << out;
}

TEST(WindowProcess, SoftbodyRunsInTheWindowAndPrintsTheStatistics) {
    const ChildRun r = runSoftbody(scratchDir(), {"--frames", "35", "--fps", "0", "--start-ticks", "100"},
                                   {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCalling Initialize...\nShutting Down...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nClicks: "), std::string::npos);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(WindowProcess, NoDisplayIsOneLineSuggestingHeadlessAndStatus2) {
    const ChildRun r = runSoftbody(scratchDir(), {"--frames", "5"},
                                   {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR",
                                    "-u", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace
