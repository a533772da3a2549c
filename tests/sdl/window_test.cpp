// The window front end under SDL's dummy video driver: the window opens,
// frames arrive, events pushed into SDL's queue reach the program, and the
// window's own keys, mouse capture, pause, resizing and requests act.
#include <time.h>
#include <unistd.h>

#include <SDL.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/apng_reader.h"
#include "support/child_process.h"
#include "display/graphics.h"
#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/app/window_host.h"
#include "frontend/common/capture.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/headless/headless_host.h"
#include "frontend/sdl/sdl_front.h"
#include "frontend/session/session.h"
#include "input/keyboard.h"
#include "sim/entity.h"
#include "support/machine.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

// Queues a made-up key event as SDL itself would deliver it. Nothing happens in the front end
// until sdlfront::pumpEvents() takes it from the queue. The state and type must agree, and the
// modifiers travel in the event itself, so Ctrl or Alt need not be pressed first. SDL_PushEvent
// returns 1 only when the event was really queued; a failed ASSERT here leaves this helper but not
// the test that called it.
void pushKey(SDL_Scancode key, bool down, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Only the relative movement is filled in; the absolute position stays 0, so a test that uses this
// checks what becomes of the deltas.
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

// Press and release sit next to each other in the queue, so one pump sees both with no frame
// between them. That is the quick tap for which the front end holds back the break, and many
// expected byte lists below depend on it.
void pushTap(SDL_Scancode key, uint16_t mod = KMOD_NONE) {
    pushKey(key, true, mod);
    pushKey(key, false, mod);
}

// The event carries the id of the window that is open, so the window must have been opened before
// this is called.
void pushWindowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = sdlfront::windowId();
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Looked up by id at each call, because tests close and reopen the window and a kept pointer would
// then be stale. SDL gives a null pointer when no window has the id.
SDL_Window* sdlWindow() { return SDL_GetWindowFromID(sdlfront::windowId()); }

std::string title() { return SDL_GetWindowTitle(sdlWindow()); }

// These are compared with the title as a whole, so the dash and the spacing must match the front
// end's text exactly.
const std::string CAPTURED = "softbody — Ctrl+F10 releases the mouse";
const std::string RELEASED = "softbody — click to capture the mouse";
const std::string PAUSED = "softbody — paused (Pause goes on)";

// One timer tick of the emulated clock, in nanoseconds (rounded up).
constexpr uint64_t TICK_NANOS = 65536ull * pc::NANOS_PER_SECOND / pc::PIT_HZ + 1;

// Events pushed into SDL's queue before frame `at` of a run.
struct Push {
    // The count that this is compared with depends on the runner: runDemo uses the session's own
    // frame number, while runWindowHost uses the frames run since the start, which a restart does
    // not set back.
    int at;
    // A plain function pointer, so the lambdas given here cannot capture. A push that has to hand
    // something back to its test writes it to a variable at namespace scope, as the dot tests do.
    void (*push)();
};

// What a run through softbody's own window host left.
struct HostRun {
    std::string out;
    std::string err;
    // Stays -1 until the window loop has returned, so it cannot be mistaken for a normal end.
    int status = -1;
    int frames = 0;                   // the session's count at the end (since the last start-up)
    std::vector<std::string> titles;  // the title as each frame ended
    std::vector<std::vector<uint8_t>> shown;  // each frame's picture as RGB, 320x200
};

// The fixture for the window tests: a fresh machine, SDL's dummy driver, a scratch directory for
// the files written, and two ways to run the demo. runDemo steps a session itself with the
// headless host and the window's pump and present; runWindowHost hands the session to softbody's
// own loop. The host's hooks receive only the session, so what they share with a test is kept in
// static members that are set just before a run and cleared after it. Only one run can therefore
// be active at a time.
class Window : public MachineTest {
protected:
    // The scratch directory of this test, where open() sends the screenshots and recordings.
    std::string dir;
    // The working directory at the start. The runs change to the demo's data directory, and this
    // is what they and TearDown go back to.
    std::string home;
    // The number of different colours the window showed in the last runDemo, taken once when the
    // frame count read 15. It is 0 when the run ended before that.
    size_t shownColours = 0;

    // Counts the distinct pixel values of the window as read back: sorting brings equal values
    // together, std::unique moves one of each to the front, and the distance to its end is the
    // count.
    static size_t coloursInWindow() {
        std::vector<uint32_t> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(sdlfront::readBack(pixels, w, h));
        std::sort(pixels.begin(), pixels.end());
        return static_cast<size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    }

    // The driver is chosen by an environment variable, which has to be set before a test opens the
    // window, as SDL reads it when its video part starts.
    void SetUp() override {
        MachineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = scratchDir();
        home = fs::current_path().string();
    }
    // The front end and the keyboard handler are state of the whole process, so each test has to
    // put them back. The pause is ended first, while the window is still there, and the working
    // directory is restored in case a run was left before it did so itself.
    void TearDown() override {
        sdlfront::setPaused(false);
        sdlfront::close();
        setKeyboardHandler(0);
        fs::current_path(home);
    }
    // The configuration is a copy, and its screenshot directory is always replaced by the scratch
    // one, so a value that a test put there has no effect. A window that cannot open fails the
    // test with the front end's own message.
    void open(sdlfront::WindowConfig config = {}) {
        config.screenshotDir = dir;
        std::string error;
        ASSERT_TRUE(sdlfront::open(config, error)) << error;
    }
    // The bytes waiting for interrupt 9.
    static std::vector<uint8_t> queued() {
        std::vector<uint8_t> bytes;
        // Looks at the waiting bytes without taking them. Head and tail are running positions and
        // not indexes, hence the modulo on each access; the two are equal when nothing waits.
        for (uint32_t i = pc::kbc.head; i != pc::kbc.tail; ++i) {
            bytes.push_back(pc::kbc.queue[i % pc::KbcDevice::QUEUE]);
        }
        return bytes;
    }
    // The demo in the window, through the session softbody runs: the
    // virtual clock to each frame's slot, then SDL's events, with the given
    // events pushed into SDL before frame `at`.
    static inline const std::vector<Push>* pending = nullptr;
    static inline size_t colours = 0;
    // The order matters: the scripted events are queued first, then the clock is moved to this
    // frame's slot, and only then does the pump deliver them. An event given for frame 10 is thus
    // seen before frame 10 runs, with the clock already at that frame's time.
    static void beginFrame(session::Session& s) {
        for (const Push& p : *pending) {
            if (p.at == static_cast<int>(s.frame)) {
                p.push();
            }
        }
        headless::advanceTo(session::frameSlotNanos(s.frame, s.config.fps));
        sdlfront::pumpEvents();
    }
    // Presenting marks the end of a frame for the front end, which is also when it lets go of a
    // held-back key break. The colours are counted after that, so they are those of a presented
    // picture.
    static void endFrame(session::Session& s) {
        sdlfront::present();
        if (s.frame == 15) {
            colours = coloursInWindow();
        }
    }
    // Runs the demo from its data directory until it has done the given number of frames or stops
    // by itself, and returns how many frames ran. A smaller number than asked for is how the tests
    // see that Esc or a closed window ended the run. The window must already be open, and what the
    // program printed goes to `output` if one is given.
    int runDemo(int frames, const std::vector<Push>& pushes, std::string* output = nullptr) {
        fs::current_path(SOFTBODY_DATA_DIR);
        session::Host host = session::HEADLESS_HOST;
        host.beginFrame = beginFrame;
        host.quitRequested = sdlfront::quitRequested;
        host.endFrame = endFrame;
        session::Config config;
        config.stopPressesEsc = false;
        session::Session run;
        std::string error;
        EXPECT_TRUE(session::open(run, config, host, error)) << error;
        // Only a pointer is kept, so the caller's list has to live until the run is over; it is
        // set back to null below.
        pending = &pushes;
        colours = 0;
        StdoutCapture capture;
        session::start(run);
        // The frame limit is tested first, so no extra step is begun once the limit is reached.
        // step() returning false is the program's own end.
        while (static_cast<int>(run.frame) < frames && session::step(run)) {
        }
        // Finishing comes before the captured text is taken, so that the statistics printed at the
        // end are part of it.
        session::finish(run);
        shownColours = colours;
        pending = nullptr;
        const std::string text = capture.take();
        if (output != nullptr) {
            *output = text;
        }
        fs::current_path(home);
        return static_cast<int>(run.frame);
    }

    static inline int framesRun = 0;  // frames run since the start, restarts and all
    static inline int frameLimit = 0;
    static inline std::vector<std::string>* titlesShown = nullptr;
    static inline std::vector<std::vector<uint8_t>>* framesShown = nullptr;
    // Queues the events written for exactly this count. Several entries may have the same number,
    // and they are queued in the order of the list.
    static void pushesAt(int at) {
        for (const Push& p : *pending) {
            if (p.at == at) {
                p.push();
            }
        }
    }
    // Moves the clock first and then calls the real host's own hook, so softbody's handling of
    // events and keys is what is tested. The slot is worked out from FRAMES_PER_SECOND because the
    // configured rate is 0 in these runs.
    static void hostBeginFrame(session::Session& s) {
        headless::advanceTo(session::frameSlotNanos(s.frame, session::FRAMES_PER_SECOND));
        app::WINDOW_HOST.beginFrame(s);
    }
    // After the frame (the window presents it once the step is done): its
    // title kept, the next frame's events pushed, the window closed once
    // the frames asked for have run.
    static void hostEndFrame(session::Session&) {
        // The title is read before the next events are queued, so entry k of the list is the title
        // with which frame k ended. An Alt+F12 given at 5 shows for the first time in entry 5.
        titlesShown->push_back(title());
        std::vector<uint8_t> rgba(pc::FRAME_BYTES * 4);
        common::frameRgba(rgba.data());
        std::vector<uint8_t> rgb;
        // Copies three bytes of each four, dropping the alpha, so that a kept frame can be
        // compared directly with the RGB pictures read from files. A 320x200 frame becomes 192000
        // bytes.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        }
        framesShown->push_back(std::move(rgb));
        // Counted up before the pushes are looked up: after the first frame the count is 1, and
        // the events marked 1 are queued for the second frame to pump. Events marked 0 have no
        // earlier frame and are queued by runWindowHost before the loop starts.
        ++framesRun;
        pushesAt(framesRun);
        // Asked for in the hook of the last wanted frame, so that frame is still recorded and
        // counted, and the loop then ends as if the user had closed the window.
        if (framesRun == frameLimit) {
            sdlfront::requestQuit();
        }
    }
    // The demo in softbody's own window loop (frontend/app/window_host.cpp:
    // the mouse captured at start-up, SDL's events before each frame,
    // Ctrl+F5 and Alt+F12 carried out, the frame presented, the mouse let
    // go at the end), unpaced, with the virtual clock moved to each frame's
    // slot ahead of the real one so that the same frames see the same
    // time.  `at` counts the frames run since the start, across restarts;
    // after `frames` of them the window is closed.
    HostRun runWindowHost(int frames, const std::vector<Push>& pushes) {
        fs::current_path(SOFTBODY_DATA_DIR);
        // Starts from softbody's own host and replaces just the two frame hooks. The first still
        // calls the original; the second only records, as the loop presents the frame itself.
        session::Host host = app::WINDOW_HOST;
        host.beginFrame = hostBeginFrame;
        host.endFrame = hostEndFrame;
        session::Config config;
        config.fps = 0;
        config.stopPressesEsc = false;
        config.startTicksKnown = true;
        config.keepRecording = true;  // as softbody's window keeps it
        session::Session run;
        std::string error;
        EXPECT_TRUE(session::open(run, config, host, error)) << error;
        HostRun r;
        pending = &pushes;
        framesRun = 0;
        frameLimit = frames;
        titlesShown = &r.titles;
        framesShown = &r.shown;
        StdoutCapture capture;
        ::testing::internal::CaptureStderr();
        // The captures are already in place here, so a message printed as soon as the loop starts
        // is not lost.
        pushesAt(0);
        r.status = app::runInWindow(run);
        r.err = ::testing::internal::GetCapturedStderr();
        r.out = capture.take();
        // The session counts from its latest start-up. With a Ctrl+F5 before frame 5 of 20 this is
        // 15, while the list of titles still has 20 entries.
        r.frames = static_cast<int>(run.frame);
        // The two lists belong to the result that is about to be returned, so no pointer to them
        // may stay behind for a later run.
        pending = nullptr;
        titlesShown = nullptr;
        framesShown = nullptr;
        fs::current_path(home);
        return r;
    }
};

// Sets up a frame with one coloured pixel and reads the window back without presenting first.
// Scale 2 makes the window 640x400, twice 320x200 each way.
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
    // A DAC component has six bits, so 63 is full strength and must come out as 255 in the window.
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
    // The pixels just right of the block and just below it belong to other frame pixels, which are
    // colour 0. Checking them shows that the block is exactly two wide and two high.
    EXPECT_EQ(pixels[static_cast<size_t>(20 * w + 42)] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[static_cast<size_t>(22 * w + 40)] & 0xFFFFFF, 0u);
}

// With the aspect on, the height is stretched by 1.2: 200 rows at scale 3 become 720 and not 600,
// while the width stays 960. Since 720 is no whole multiple of 200, the frame's rows cannot all be
// equally tall.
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
        // Column 480 runs down the middle of the picture and crosses the green row; the mask
        // leaves out the top byte of the pixel.
        const uint32_t c = pixels[static_cast<size_t>(y * w + 480)] & 0xFFFFFF;
        EXPECT_TRUE(c == 0 || c == 0x00FF00u) << y;  // nearest neighbour: nothing in between
        greenRows += c == 0x00FF00u;
    }
    EXPECT_TRUE(greenRows == 3 || greenRows == 4) << greenRows;  // 1.2 x 3 rows
}

// Follows the bytes for a mix of keys. Expected after the pump are Up (E0 48), keypad plus (4E),
// F10 (44) and F5 (3F); F12 and Alt+Enter leave no trace there and show instead as a file and as
// full screen.
TEST_F(Window, KeysBecomeSetOneBytesAndTheHostKeepsF12AndAltEnter) {
    open();
    pushKey(SDL_SCANCODE_UP, true);
    pushKey(SDL_SCANCODE_KP_PLUS, true);
    pushKey(SDL_SCANCODE_UP, false);
    pushTap(SDL_SCANCODE_F12);
    pushTap(SDL_SCANCODE_RETURN, KMOD_LALT);
    // F10 and F5 without Ctrl are the program's.
    pushTap(SDL_SCANCODE_F10);
    pushTap(SDL_SCANCODE_F5);
    sdlfront::pumpEvents();
    // Up went down and up before a frame ran: its break waits for one.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x48, 0x4E, 0x44, 0x3F}));
    sdlfront::present();
    // Ending the frame releases the three tapped keys in the order they went down: E0 C8, C4 and
    // BF. Keypad plus was never let go, so its break, CE, is missing.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x48, 0x4E, 0x44, 0x3F, 0xE0, 0xC8, 0xC4, 0xBF}));
    EXPECT_TRUE(sdlfront::isFullscreen());
    EXPECT_TRUE(fs::exists(dir + "/softbody-0001.png"));
}

// One press and two repeats give the make three times. The release gives a single break, and that
// only after present(), since the key went down in the same pump.
TEST_F(Window, TypematicRepeatsSendTheMakeCodeAgain) {
    open();
    pushKey(SDL_SCANCODE_DOWN, true);
    for (int i = 0; i < 2; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        // This flag is how SDL marks a keydown that comes from holding the key and not from a new
        // press.
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_DOWN;
        SDL_PushEvent(&e);
    }
    pushKey(SDL_SCANCODE_DOWN, false);
    sdlfront::pumpEvents();
    sdlfront::present();
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}));
}

// Each F12 is pumped by itself and must give a file with the next number. The message begins with
// a line break and has none at its end, which is why the expected text starts with one.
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

// The movements of one pump add up: 12 and 3 make 15 across, -5 and 1 make -4 down. The buttons
// are bits, 1 for left and 2 for right, and with the left let go again 2 remains. No test step
// asked for the mouse here, yet it all arrives; input is withheld only after the mouse was
// captured and then released, as the cases further down show.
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
    // Two presses are three bytes, 1E and E0 4D, and the two releases are three more, 9E and E0
    // CD. The releases come in the same pump, without waiting for a frame. Their order is left
    // open: the checks only look for each break once after the first three bytes.
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(std::count(q.begin() + 3, q.end(), 0x9E), 1);
    EXPECT_EQ(std::count(q.begin() + 3, q.end(), 0xCD), 1);
}

// Runs the demo twice, first untouched and then with input, and compares the two. Both runs last
// 20 frames, so a difference in the camera or the cube comes from the input and not from the time
// that passed.
TEST_F(Window, UpMovesTheCameraMotionPushesTheCubeEscEndsWithStatistics) {
    open();
    std::string plainOut;
    const int plainFrames = runDemo(20, {}, &plainOut);
    EXPECT_EQ(plainFrames, 20);
    EXPECT_GE(sdlfront::presentedFrames(), 20u);
    // Copies, because the second run starts the program again and overwrites the same globals.
    const CameraPosition plainCamera = Camera;
    const float plainVx = entityTable[0].points[0].vx;

    std::string out;
    // Up is held from frame 2 until frame 10, where one sweep of the mouse comes as well, and Esc
    // goes down at 20. The limit of 40 is never reached; it only keeps the run from going on for
    // ever if Esc does not work.
    const int frames = runDemo(40,
                               {{2, [] { pushKey(SDL_SCANCODE_UP, true); }},
                                {10, [] { pushMotion(300, 0); }},
                                {10, [] { pushKey(SDL_SCANCODE_UP, false); }},
                                {20, [] { pushKey(SDL_SCANCODE_ESCAPE, true); }}},
                               &out);
    EXPECT_EQ(frames, 20);  // Esc before frame 20: frames 0 to 19 ran
    EXPECT_LT(Camera.camY, plainCamera.camY - 5.0f);
    EXPECT_GT(entityTable[0].points[0].vx, plainVx);
    // At 70 frames a second, 20 frames take 0.286 s, which is 5.2 timer ticks, hence 5 clicks. The
    // frame rate printed after this is not checked.
    EXPECT_NE(out.find("\nShutting Down...\nFrames: 20\nClicks: 5\nFrames Per Second: "), std::string::npos) << out;
    // What the window showed mid-run was the wireframe: the background and
    // the spring colour, nothing else.
    EXPECT_EQ(shownColours, 2u);
}

TEST_F(Window, ClosingTheWindowEndsTheRunAsEscDoes) {
    open();
    std::string out;
    // The quit event comes before frame 7, so frames 0 to 6 have run. Seven frames are a tenth of
    // a second or 1.82 ticks, which makes 1 click. The statistics go straight to the clicks here,
    // while the run ended by Esc prints a line with its frames first.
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

// --- the window's own keys ----------------------------------------------------

struct HostKeyCase {
    // The name becomes part of the test's name in gtest, so it may only have letters, digits and
    // underscores, and each must be different within its table.
    const char* name;
    SDL_Scancode key;
    uint16_t mod;
    // What the key did, checked after its press and release were pumped.
    std::function<void(const std::string& dir)> check;
};

void PrintTo(const HostKeyCase& c, std::ostream* os) { *os << c.name; }

// Window is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class WindowHostKey : public Window, public ::testing::WithParamInterface<HostKeyCase> {};

// The mouse is captured first so that the Ctrl+F10 cases have something to release. A break that
// was held back by mistake would appear when a frame ends, so two frames are ended before the
// queue is checked to be empty.
TEST_P(WindowHostKey, ActsAndNeitherItsMakeNorItsBreakReachesTheProgram) {
    open();
    sdlfront::captureMouse(true);
    pushTap(GetParam().key, GetParam().mod);
    sdlfront::pumpEvents();
    sdlfront::present();
    sdlfront::present();
    EXPECT_TRUE(queued().empty());
    GetParam().check(dir);
}

// The same key does different things by its modifier, so the cases also check what must not
// happen: F12 alone takes a screenshot and asks for no recording, Alt+F12 the other way round.
// Left and right modifiers are both tried, as are both Enter keys. The take functions hand out a
// request once and clear it, which is why a second call must give false.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowHostKey,
    ::testing::Values(
        HostKeyCase{"F12", SDL_SCANCODE_F12, KMOD_NONE,
                    [](const std::string& d) {
                        EXPECT_TRUE(fs::exists(d + "/softbody-0001.png"));
                        EXPECT_FALSE(sdlfront::takeRecordingToggle());
                    }},
        HostKeyCase{"AltF12", SDL_SCANCODE_F12, KMOD_LALT,
                    [](const std::string& d) {
                        EXPECT_FALSE(fs::exists(d + "/softbody-0001.png"));
                        EXPECT_TRUE(sdlfront::takeRecordingToggle());
                        EXPECT_FALSE(sdlfront::takeRecordingToggle());  // taken once
                        EXPECT_FALSE(sdlfront::takeRestartRequest());
                    }},
        HostKeyCase{"AltEnter", SDL_SCANCODE_RETURN, KMOD_RALT,
                    [](const std::string&) { EXPECT_TRUE(sdlfront::isFullscreen()); }},
        HostKeyCase{"AltKeypadEnter", SDL_SCANCODE_KP_ENTER, KMOD_LALT,
                    [](const std::string&) { EXPECT_TRUE(sdlfront::isFullscreen()); }},
        HostKeyCase{"CtrlF10", SDL_SCANCODE_F10, KMOD_LCTRL,
                    [](const std::string&) {
                        EXPECT_FALSE(sdlfront::mouseCaptured());
                        EXPECT_FALSE(SDL_GetRelativeMouseMode());
                    }},
        HostKeyCase{"RightCtrlF10", SDL_SCANCODE_F10, KMOD_RCTRL,
                    [](const std::string&) { EXPECT_FALSE(sdlfront::mouseCaptured()); }},
        HostKeyCase{"CtrlF5", SDL_SCANCODE_F5, KMOD_LCTRL,
                    [](const std::string&) {
                        EXPECT_TRUE(sdlfront::takeRestartRequest());
                        EXPECT_FALSE(sdlfront::takeRestartRequest());  // taken once
                        EXPECT_FALSE(sdlfront::takeRecordingToggle());
                        EXPECT_FALSE(sdlfront::quitRequested());
                    }}));

TEST_F(Window, RecordingsAreNumberedPastExistingFilesApartFromScreenshots) {
    open();
    {
        // The stream is a temporary that closes at the end of the statement, so the file is on
        // disk before the first name is asked for.
        std::ofstream(dir + "/softbody-0001.gif") << "x";
        std::ofstream(dir + "/softbody-0003.gif") << "x";
    }
    EXPECT_EQ(sdlfront::nextRecordingPath(), dir + "/softbody-0002.gif");
    // The name 0002 was handed out but no file was made for it, and still it is not given again.
    // 0003 exists already, so 0004 is next.
    EXPECT_EQ(sdlfront::nextRecordingPath(), dir + "/softbody-0004.gif");
    pc::setVideoMode(0x13);
    StdoutCapture capture;
    pushTap(SDL_SCANCODE_F12);
    sdlfront::pumpEvents();
    EXPECT_EQ(capture.take(), "\nScreenshot softbody-0001.png");
}

TEST_F(Window, AnotherProgramsNameTitlesTheWindowAndNamesItsFiles) {
    sdlfront::WindowConfig config;
    config.programName = "viewer";
    open(config);
    EXPECT_EQ(title(), "viewer");
    // The name alone is the title as long as nobody asked for the mouse; a pause still adds its
    // own text to it.
    sdlfront::setPaused(true);
    EXPECT_EQ(title(), "viewer — paused (Pause goes on)");
    sdlfront::setPaused(false);
    EXPECT_EQ(sdlfront::nextRecordingPath(), dir + "/viewer-0001.gif");
    pc::setVideoMode(0x13);
    StdoutCapture capture;
    pushTap(SDL_SCANCODE_F12);
    sdlfront::pumpEvents();
    EXPECT_EQ(capture.take(), "\nScreenshot viewer-0001.png");
    EXPECT_TRUE(fs::exists(dir + "/viewer-0001.png"));
    EXPECT_FALSE(fs::exists(dir + "/softbody-0001.png"));
}

// --- the mouse --------------------------------------------------------------------

struct MouseCase {
    const char* name;
    // Runs before the final pump and normally just queues events. It may also pump by itself when
    // one event has to take effect before the next is queued.
    std::function<void()> push;  // after captureMouse(true)
    bool captured;
    uint16_t buttons;  // the driver's buttons after the events
    int16_t mickeyX;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class WindowMouse : public Window, public ::testing::WithParamInterface<MouseCase> {};

// Checks the same fact in three places, the front end's flag, SDL's relative mode and the title,
// since each is set separately and could disagree with the others. After that come the buttons and
// the movement that the driver has been given.
TEST_P(WindowMouse, ReleaseAndCaptureShowInRelativeModeTheTitleAndWhatTheDriverGets) {
    open();
    sdlfront::captureMouse(true);
    GetParam().push();
    sdlfront::pumpEvents();
    EXPECT_EQ(sdlfront::mouseCaptured(), GetParam().captured);
    EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, GetParam().captured);
    EXPECT_EQ(title(), GetParam().captured ? CAPTURED : RELEASED);
    EXPECT_EQ(pc::mouse.buttons, GetParam().buttons);
    EXPECT_EQ(pc::mouse.mickeyX, GetParam().mickeyX);
}

// Ctrl+F10 switches between captured and released, and losing the focus releases without capturing
// again when it comes back. While released, movement does not reach the driver, and a click
// captures the mouse but is not itself passed on, so the buttons stay 0. A button that was already
// down at the release must still be let go, or the program would see it held from then on.
INSTANTIATE_TEST_SUITE_P(
    Steps, WindowMouse,
    ::testing::Values(
        MouseCase{"Start", [] {}, true, 0, 0},
        MouseCase{"CapturedMotionAndClick",
                  [] {
                      pushMotion(12, 0);
                      pushButton(SDL_BUTTON_LEFT, true);
                  },
                  true, 1, 12},
        MouseCase{"CtrlF10Releases", [] { pushTap(SDL_SCANCODE_F10, KMOD_LCTRL); }, false, 0, 0},
        MouseCase{"CtrlF10AgainCaptures",
                  [] {
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                  },
                  true, 0, 0},
        MouseCase{"FocusLossReleases", [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }, false, 0, 0},
        MouseCase{"FocusBackStaysReleased",
                  [] {
                      pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                      pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                  },
                  false, 0, 0},
        MouseCase{"ReleasedMotionStaysWithTheDesktop",
                  [] {
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                      pushMotion(30, 4);
                  },
                  false, 0, 0},
        MouseCase{"ClickCapturesAndIsNotAPress",
                  [] {
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                      pushButton(SDL_BUTTON_LEFT, true);
                  },
                  true, 0, 0},
        // (SDL drops motion still queued when relative mode goes on, so the
        // motion comes in a pump of its own.)
        MouseCase{"AfterTheCapturingClickButtonsReach",
                  [] {
                      pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                      pushButton(SDL_BUTTON_LEFT, true);
                      pushButton(SDL_BUTTON_LEFT, false);
                      pushButton(SDL_BUTTON_RIGHT, true);
                      sdlfront::pumpEvents();
                      pushMotion(5, 0);
                  },
                  true, 2, 5},
        MouseCase{"AButtonHeldWhenReleasedIsStillLetGo",
                  [] {
                      pushButton(SDL_BUTTON_LEFT, true);
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                      pushButton(SDL_BUTTON_LEFT, false);
                  },
                  false, 0, 0}));

// The right button's click captures the mouse, so neither its press nor its release is for the
// program. In between the left button goes down, after the capture, and is passed on. Only its
// bit, 1, may be set at the end.
TEST_F(Window, TheCapturingClickKeepsItsReleaseToo) {
    open();
    sdlfront::captureMouse(true);
    pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
    pushButton(SDL_BUTTON_RIGHT, true);
    sdlfront::pumpEvents();
    ASSERT_TRUE(sdlfront::mouseCaptured());
    pushButton(SDL_BUTTON_LEFT, true);  // a press the program does get
    pushButton(SDL_BUTTON_RIGHT, false);
    sdlfront::pumpEvents();
    EXPECT_EQ(pc::mouse.buttons, 1);
}

// --- titles -------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    // Does its work directly on the front end; a case that queues an event has to pump it itself,
    // because the test does not.
    std::function<void()> act;  // on a new window
    bool captured;
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class WindowTitle : public Window, public ::testing::WithParamInterface<TitleCase> {};

// Again compares the flag, SDL's mode and the title, this time after calls made by the program's
// side and not only after the user's keys.
TEST_P(WindowTitle, SaysWhatTheMouseAndTheRunAreDoing) {
    open();
    GetParam().act();
    EXPECT_EQ(sdlfront::mouseCaptured(), GetParam().captured);
    EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, GetParam().captured);
    EXPECT_EQ(title(), GetParam().title);
}

// Being done with the mouse and having released it look alike to SDL but not in the title:
// captureMouse(false) brings back the bare name, while Ctrl+F10 leaves the hint to click. A pause
// lets go of the mouse and its end takes it back only if it was captured before, so a user who had
// released it does not find it caught again.
INSTANTIATE_TEST_SUITE_P(
    States, WindowTitle,
    ::testing::Values(
        TitleCase{"NoMouseAskedFor", [] {}, false, "softbody"},
        TitleCase{"Captured", [] { sdlfront::captureMouse(true); }, true, CAPTURED},
        TitleCase{"DoneWithTheMouse",
                  [] {
                      sdlfront::captureMouse(true);
                      sdlfront::captureMouse(false);
                  },
                  false, "softbody"},
        TitleCase{"Paused",
                  [] {
                      sdlfront::captureMouse(true);
                      sdlfront::setPaused(true);
                  },
                  false, PAUSED},
        TitleCase{"PausedAndOnAgainCapturesAgain",
                  [] {
                      sdlfront::captureMouse(true);
                      sdlfront::setPaused(true);
                      sdlfront::setPaused(false);
                  },
                  true, CAPTURED},
        TitleCase{"ReleasedPausedAndOnAgainStaysReleased",
                  [] {
                      sdlfront::captureMouse(true);
                      pushTap(SDL_SCANCODE_F10, KMOD_LCTRL);
                      sdlfront::pumpEvents();
                      sdlfront::setPaused(true);
                      sdlfront::setPaused(false);
                  },
                  false, RELEASED},
        TitleCase{"Recording",
                  [] {
                      sdlfront::captureMouse(true);
                      sdlfront::setRecording(true);
                  },
                  true, "softbody — recording — Ctrl+F10 releases the mouse"},
        TitleCase{"RecordingEnded",
                  [] {
                      sdlfront::captureMouse(true);
                      sdlfront::setRecording(true);
                      sdlfront::setRecording(false);
                  },
                  true, CAPTURED}));

// --- pause ---------------------------------------------------------------------------

TEST_F(Window, PauseStopsTheClockAndThePumpAndTheRunGoesOnWithNoJump) {
    open();
    sdlfront::captureMouse(true);
    sdlfront::startClock(0);
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * TICK_NANOS));
    // The Pause key is only queued here and not yet pumped, so the clock update that follows still
    // counts the time up to now.
    pushTap(SDL_SCANCODE_PAUSE);
    sdlfront::updateClock();
    const uint64_t before = pc::clock.nanos;
    ASSERT_GE(before, 2 * TICK_NANOS);  // the clock ran before the pause

    // Another thread ends the pause after five ticks, reading the title
    // first: this one is asleep in the pump all the while.
    std::atomic<bool> goneOn{false};
    std::string pausedTitle;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::nanoseconds(5 * TICK_NANOS));
        pausedTitle = SDL_GetWindowTitle(sdlWindow());
        // Set before the key is queued, so by the time the pump can return because of that key the
        // flag is already true. If the pump came back by itself before that, the flag would
        // normally still be false.
        goneOn = true;
        pushTap(SDL_SCANCODE_PAUSE);
    });
    timespec cpu0{};
    // Counts only the time this thread spends on a processor, so neither the other thread nor the
    // rest of the system adds to it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto wall0 = std::chrono::steady_clock::now();
    // Takes the queued Pause and does not return until the other thread's Pause arrives.
    sdlfront::pumpEvents();
    const auto wall = std::chrono::steady_clock::now() - wall0;
    timespec cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // Joined before pausedTitle is read, so that the string is no longer in use by the other
    // thread.
    other.join();
    sdlfront::updateClock();

    EXPECT_TRUE(goneOn);  // the pump returned only once the pause ended
    EXPECT_FALSE(sdlfront::paused());
    EXPECT_EQ(pausedTitle, PAUSED);
    EXPECT_EQ(title(), CAPTURED);
    EXPECT_TRUE(sdlfront::mouseCaptured());
    EXPECT_TRUE(queued().empty());  // Pause never reaches the program
    const auto wallNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count();
    // Makes sure that the pause was really as long as planned; if it had been shorter, the check
    // on the clock below would prove nothing.
    ASSERT_GE(static_cast<uint64_t>(wallNanos), 5 * TICK_NANOS);
    // Five ticks paused, less than one more on the clock.
    EXPECT_LT(pc::clock.nanos - before, TICK_NANOS) << "paused for " << wallNanos << " ns";
    // Asleep, not spinning: well under a quarter of the span on a processor.
    const int64_t cpuNanos =
        (cpu1.tv_sec - cpu0.tv_sec) * 1000000000ll + (static_cast<int64_t>(cpu1.tv_nsec) - cpu0.tv_nsec);
    // A pump that kept asking for events without sleeping would use nearly the whole span and fail
    // this.
    EXPECT_LT(cpuNanos, wallNanos / 4);
    // And the clock runs again.
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * TICK_NANOS));
    sdlfront::updateClock();
    // Counted from before the pause: the two ticks slept just now are enough to reach it, whatever
    // small part of a tick was added earlier.
    EXPECT_GE(pc::clock.nanos - before, 2 * TICK_NANOS);
}

struct PauseCase {
    const char* name;
    std::function<void()> before;  // pumped, and a frame ended, before Pause
    std::function<void()> during;  // pushed after Pause, in the same pump
    // Only the bytes added after the pause began are compared, without those of `before`.
    std::vector<uint8_t> bytes;    // queued for the program afterwards
    bool quit;
    bool restart;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class WindowPause : public Window, public ::testing::WithParamInterface<PauseCase> {};

// Pause and what follows it are queued together and handled by one pump. The pump does not return
// while the run is paused, so each case has to contain a way out: Pause again, Esc, closing the
// window or Ctrl+F5. A new case without one would hang here.
TEST_P(WindowPause, EndsAndLeavesTheProgramWhatItShould) {
    open();
    sdlfront::captureMouse(true);
    GetParam().before();
    sdlfront::pumpEvents();
    // Ends a frame, so a key pressed in `before` counts as held over a frame and its release is
    // sent at once and not kept back.
    sdlfront::present();
    // Nothing services the interrupts in this test, so the earlier bytes stay in the queue; their
    // number tells how many to cut off from the front later.
    const std::vector<uint8_t> earlier = queued();
    pushTap(SDL_SCANCODE_PAUSE);
    GetParam().during();
    sdlfront::pumpEvents();
    EXPECT_FALSE(sdlfront::paused());
    std::vector<uint8_t> bytes = queued();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(earlier.size()));
    EXPECT_EQ(bytes, GetParam().bytes);
    EXPECT_EQ(sdlfront::quitRequested(), GetParam().quit);
    EXPECT_EQ(sdlfront::takeRestartRequest(), GetParam().restart);
    EXPECT_EQ(pc::mouse.mickeyX, 0);
    EXPECT_EQ(pc::mouse.buttons, 0);
}

// Keys pressed during the pause are not passed on, and neither is a release that comes after it:
// Up goes down while paused and comes up later, and the program gets nothing of either. A key held
// since before the pause is the opposite case, as the program has seen its press and needs the 9E
// to stop seeing it held. The left button follows the rule for keys.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, WindowPause,
    ::testing::Values(
        PauseCase{"PauseAgain", [] {}, [] { pushTap(SDL_SCANCODE_PAUSE); }, {}, false, false},
        // Esc goes on with the run and is the program's press; its break
        // waits for a frame as any quick tap's does.
        PauseCase{"Esc", [] {}, [] { pushTap(SDL_SCANCODE_ESCAPE); }, {0x01}, false, false},
        PauseCase{"WindowClosed", [] {}, [] { pushQuit(); }, {}, true, false},
        PauseCase{"CtrlF5", [] {}, [] { pushTap(SDL_SCANCODE_F5, KMOD_LCTRL); }, {}, false, true},
        PauseCase{"OtherKeysAreDropped", [] {},
                  [] {
                      pushTap(SDL_SCANCODE_A);
                      pushKey(SDL_SCANCODE_UP, true);
                      pushTap(SDL_SCANCODE_PAUSE);
                      pushKey(SDL_SCANCODE_UP, false);
                  },
                  {}, false, false},
        PauseCase{"AKeyHeldFromBeforeIsLetGo", [] { pushKey(SDL_SCANCODE_A, true); },
                  [] {
                      pushKey(SDL_SCANCODE_A, false);
                      pushTap(SDL_SCANCODE_PAUSE);
                  },
                  {0x9E}, false, false},
        PauseCase{"TheMouseIsLeftAlone", [] {},
                  [] {
                      pushMotion(20, 3);
                      pushButton(SDL_BUTTON_LEFT, true);
                      pushTap(SDL_SCANCODE_PAUSE);
                      pushButton(SDL_BUTTON_LEFT, false);
                  },
                  {}, false, false}));

// Presents a red picture, pauses, makes the palette blue and tells the window that it was
// uncovered. The program cannot run meanwhile, so if the window has turned blue, it was the paused
// pump that drew it, and the number of presented frames must not have moved.
TEST_F(Window, APausedWindowDrawsItselfAgainWithoutCountingAFrame) {
    open();
    pc::setVideoMode(0x13);
    std::fill(pc::vga.frame, pc::vga.frame + 320 * 200, uint8_t{5});
    pc::vga.dac[5][0] = 63;  // red
    sdlfront::present();
    const uint64_t frames = sdlfront::presentedFrames();
    sdlfront::setPaused(true);
    pc::vga.dac[5][0] = 0;
    pc::vga.dac[5][2] = 63;  // now blue
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    // The way out of the pause; without it the pump below would not return.
    pushTap(SDL_SCANCODE_PAUSE);
    sdlfront::pumpEvents();
    // Looks at the window's surface directly. readBack() gives the current frame even when nothing
    // was presented, so it could show blue without the window having been drawn again.
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow());
    ASSERT_NE(surface, nullptr);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    sdlfront::frameRect(x, y, w, h);
    uint32_t pixel = 0;
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    // The middle pixel of the picture. Rows are found by the surface's pitch, which may be more
    // than the width times 4, and the bytes are copied out so that their alignment does not
    // matter.
    std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + (y + h / 2) * surface->pitch + (x + w / 2) * 4, 4);
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(sdlfront::presentedFrames(), frames);
}

// --- quick taps -----------------------------------------------------------------------

struct TapCase {
    const char* name;
    SDL_Scancode key;
    // The entry in the program's own key table, which its handler sets to 1 on a make and to 0 on
    // a break.
    int entry;  // keyDown index
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class WindowTap : public Window, public ::testing::WithParamInterface<TapCase> {};

// Pressed and let go between two frames: the make is there for the frame,
// the break one frame later.
TEST_P(WindowTap, ReachesTheKeyTableForAWholeFrame) {
    open();
    // Puts in the program's keyboard handler, so that the waiting bytes end up in keyDown when the
    // interrupts are serviced and not in the default handler.
    setKeyboardHandler(1);
    const int entry = GetParam().entry;
    pushTap(GetParam().key);
    sdlfront::pumpEvents();  // the run loop's pump, before the frame
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[entry], 1);
    sdlfront::pumpEvents();  // polling loops in the frame
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[entry], 1);
    sdlfront::present();  // the frame's end
    sdlfront::pumpEvents();
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[entry], 0);
}

// The four keys cover a plain key, a key with the E0 prefix and one on the keypad, as well as Esc,
// which the demo ends on.
INSTANTIATE_TEST_SUITE_P(Keys, WindowTap,
                         ::testing::Values(TapCase{"Esc", SDL_SCANCODE_ESCAPE, KEY_ESC},
                                           TapCase{"GreyUp", SDL_SCANCODE_UP, KEY_UP},
                                           TapCase{"KeypadPlus", SDL_SCANCODE_KP_PLUS, KEY_KP_PLUS},
                                           TapCase{"Space", SDL_SCANCODE_SPACE, KEY_SPACE}));

// Here the frame has already pumped once when the tap arrives. If the break came at the end of
// this frame, a program that reads its keys early in the frame would miss the tap, so the key has
// to stay down over one more present().
TEST_F(Window, ATapTakenInsideAFrameIsHeldThroughTheNextFrame) {
    open();
    setKeyboardHandler(1);
    sdlfront::pumpEvents();  // the run loop's pump
    pushTap(SDL_SCANCODE_UP);
    sdlfront::pumpEvents();  // a poll late in the frame, after its key reads
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[KEY_UP], 1);
    sdlfront::present();
    sdlfront::pumpEvents();
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[KEY_UP], 1);  // the next frame still sees it down
    sdlfront::present();
    sdlfront::pumpEvents();
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[KEY_UP], 0);
}

// The held-back break is only for keys that no frame has seen. A has been down when a frame ended,
// so its release passes at once: 1E and then 9E in the queue.
TEST_F(Window, AKeyHeldOverAFrameIsLetGoAtOnceAndATapTwiceStaysDown) {
    open();
    setKeyboardHandler(1);
    pushKey(SDL_SCANCODE_A, true);
    sdlfront::pumpEvents();
    sdlfront::present();
    pushKey(SDL_SCANCODE_A, false);
    sdlfront::pumpEvents();
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x1E, 0x9E}));
    pc::serviceInterrupts();
    sdlfront::present();
    // Two taps before a frame: down for it, then one break.
    pushTap(SDL_SCANCODE_B);
    pushTap(SDL_SCANCODE_B);
    sdlfront::pumpEvents();
    // Both presses of B are passed on, but the releases are not, neither the one between them nor
    // the last. One break, B0, follows when the frame ends.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x30, 0x30}));
    sdlfront::present();
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x30, 0x30, 0xB0}));
}

// The same rule seen from the program: without it, make and break would both arrive before frame 6
// looks at the keys and the demo would run on to 40.
TEST_F(Window, AQuickTapOfEscEndsTheDemo) {
    open();
    std::string out;
    const int frames = runDemo(40, {{6, [] { pushTap(SDL_SCANCODE_ESCAPE); }}}, &out);
    EXPECT_EQ(frames, 6);
    EXPECT_NE(out.find("\nShutting Down...\n"), std::string::npos) << out;
}

// --- size and scale ------------------------------------------------------------------------

struct ResizeCase {
    bool aspect;
    int w;
    int h;
    int x, y, fw, fh;  // the frame's rectangle
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.w << "x" << c.h << (c.aspect ? " aspect" : ""); }

class WindowResize : public Window, public ::testing::WithParamInterface<ResizeCase> {};

// Resizes the window after it opened, checks the rectangle the front end reports, and then fills
// the frame with green to see that the pixels agree with it: two opposite corners inside, and the
// pixels just outside them.
TEST_P(WindowResize, TheFrameTakesTheLargestWholeScaleCentredOnBlack) {
    sdlfront::WindowConfig config;
    config.scale = 1;
    config.aspect = GetParam().aspect;
    open(config);
    SDL_SetWindowSize(sdlWindow(), GetParam().w, GetParam().h);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    sdlfront::pumpEvents();
    int w = 0;
    int h = 0;
    sdlfront::outputSize(w, h);
    ASSERT_EQ(w, GetParam().w);
    ASSERT_EQ(h, GetParam().h);
    int x = 0;
    int y = 0;
    int fw = 0;
    int fh = 0;
    sdlfront::frameRect(x, y, fw, fh);
    EXPECT_EQ(x, GetParam().x);
    EXPECT_EQ(y, GetParam().y);
    EXPECT_EQ(fw, GetParam().fw);
    EXPECT_EQ(fh, GetParam().fh);

    pc::setVideoMode(0x13);
    pc::vga.dac[5][1] = 63;
    std::fill(pc::vga.frame, pc::vga.frame + 320 * 200, uint8_t{5});
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(sdlfront::readBack(pixels, w, h));
    // Reads one pixel by column and row, without the top byte. It does not check the range, so the
    // coordinates have to be inside the window.
    auto at = [&](int px, int py) { return pixels[static_cast<size_t>(py * w + px)] & 0xFFFFFF; };
    EXPECT_EQ(at(x, y), 0x00FF00u);
    EXPECT_EQ(at(x + fw - 1, y + fh - 1), 0x00FF00u);
    // Only when there is a border: with x at 0 the pixel to the left would be outside the window.
    if (x > 0) {
        EXPECT_EQ(at(x - 1, y), 0u);
        EXPECT_EQ(at(x + fw, y + fh - 1), 0u);
    }
    if (y > 0) {
        EXPECT_EQ(at(x, y - 1), 0u);
        EXPECT_EQ(at(x + fw - 1, y + fh), 0u);
    }
}

// The scale is the smaller of the two whole quotients. For 1000x700 these are 3 and 3, so the
// frame is 960x600 with 40 and 100 pixels left over, half of them before it: 20 and 50. With the
// aspect the frame is 240 high, 700 holds that twice, and 640x480 stands at 180,110. One pixel
// less than a full fit drops a whole step: 1279 wide gives scale 3, and the odd 319 left over is
// halved down to 159.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowResize,
                         ::testing::Values(ResizeCase{false, 1000, 700, 20, 50, 960, 600},
                                           ResizeCase{true, 1000, 700, 180, 110, 640, 480},
                                           ResizeCase{false, 700, 1000, 30, 300, 640, 400},
                                           ResizeCase{false, 1280, 800, 0, 0, 1280, 800},
                                           ResizeCase{false, 1279, 800, 159, 100, 960, 600},
                                           ResizeCase{true, 1280, 959, 160, 119, 960, 720},
                                           ResizeCase{false, 320, 200, 0, 0, 320, 200}));

struct ScaleCase {
    // The scale asked for, where 0 asks for none in particular and gives the largest that fits.
    uint32_t scale;
    bool aspect;
    int w;
    int h;
    // Whether the front end must say on standard error that it opened smaller than asked.
    bool notice;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale << (c.aspect ? " aspect" : ""); }

class WindowScale : public Window, public ::testing::WithParamInterface<ScaleCase> {};

// The dummy driver's desktop is 1024x768, without panels or borders.
TEST_P(WindowScale, OpensAtTheLargestThatFitsTheDesktopAndSaysWhenItReduces) {
    sdlfront::WindowConfig config;
    config.scale = GetParam().scale;
    config.aspect = GetParam().aspect;
    ::testing::internal::CaptureStderr();
    config.screenshotDir = dir;
    std::string error;
    const bool opened = sdlfront::open(config, error);
    // Taken before the first ASSERT, so a window that fails to open cannot leave standard error
    // captured for the tests that follow.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << error;
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    // The expected sizes below hold only for this desktop. If the driver should offer another one,
    // the test stops here and not with puzzling sizes.
    ASSERT_EQ(usable.w, 1024);
    ASSERT_EQ(usable.h, 768);
    int w = 0;
    int h = 0;
    sdlfront::outputSize(w, h);
    EXPECT_EQ(w, GetParam().w);
    EXPECT_EQ(h, GetParam().h);
    if (GetParam().notice) {
        EXPECT_EQ(err, "softbody: --scale " + std::to_string(GetParam().scale) +
                           " does not fit the desktop; the window opens at scale 3\n");
    } else {
        EXPECT_EQ(err, "");
    }
}

// On 1024x768 a width of 320 fits 3 times, a height of 200 also 3 times, and 240 with the aspect 3
// times as well, so 3 is the limit in both shapes. Scales 4 and 16 are brought down to it with a
// notice; 0 gets the same size without one, since nothing asked for was refused.
INSTANTIATE_TEST_SUITE_P(Scales, WindowScale,
                         ::testing::Values(ScaleCase{0, false, 960, 600, false}, ScaleCase{0, true, 960, 720, false},
                                           ScaleCase{2, false, 640, 400, false}, ScaleCase{3, true, 960, 720, false},
                                           ScaleCase{4, false, 960, 600, true}, ScaleCase{16, true, 960, 720, true}));

// The smallest size is the picture at scale 1, which is 320x240 with the aspect, and not the
// 640x480 at which this window opens.
TEST_F(Window, TheWindowIsResizableAndNeverSmallerThanThePicture) {
    sdlfront::WindowConfig config;
    config.scale = 2;
    config.aspect = true;
    open(config);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_RESIZABLE, 0u);
    int w = 0;
    int h = 0;
    SDL_GetWindowMinimumSize(sdlWindow(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// --- the window's host in a run ----------------------------------------------------

const std::string RECORDING = "softbody — recording — Ctrl+F10 releases the mouse";

// Counts matches that do not overlap, going on after the end of each one. `what` must not be
// empty, as the search would then stay in place for ever.
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// A GIF file's pictures and the time they play for, in centiseconds
// (images -1 when giflib cannot read it).
struct GifPlay {
    int images = -1;
    int centiseconds = 0;
};

// Reads the whole file with giflib and adds up the delays of its pictures. A file that cannot be
// opened or read leaves images at -1, which fails each lower limit in expectGifOf. A picture
// without a control block adds no time. The file is closed whether or not reading it worked.
GifPlay gifPlay(const std::string& path) {
    GifPlay play;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return play;
    }
    if (DGifSlurp(gif) == GIF_OK) {
        play.images = gif->ImageCount;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb{};
            if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
                play.centiseconds += gcb.DelayTime;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return play;
}

// A GIF of `frames` frames at 70 a second: every other one may be left out
// (no delay under 2 cs), and the delays add up to the span the frames
// took, to within the clock's rounding to centiseconds.
void expectGifOf(const std::string& path, int frames) {
    const GifPlay play = gifPlay(path);
    EXPECT_GE(play.images, frames / 2) << path;
    EXPECT_LE(play.images, frames) << path;
    // For 10 frames this is 1000 / 70, or 14 cs in whole numbers, so 5 to 10 pictures lasting 12
    // to 16 cs in all are accepted.
    const int span = frames * 100 / static_cast<int>(session::FRAMES_PER_SECOND);
    EXPECT_GE(play.centiseconds, span - 2) << path;
    EXPECT_LE(play.centiseconds, span + 2) << path;
}

// F12 at --screenshot-scale 3 with --aspect: each frame pixel a 3x3
// square, the pHYs saying 1.2 times as tall as wide; without either, the
// picture at 320x200 and no pHYs.
TEST_F(Window, F12WritesAtTheScreenshotScaleAndSaysTheAspectInPhys) {
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scale 3, aspect" : "as before");
        sdlfront::WindowConfig config;
        config.aspect = scaled;
        config.screenshotScale = scaled ? 3 : 1;
        open(config);
        pc::setVideoMode(0x13);
        pc::vga.dac[7][0] = 63;
        pc::vga.frame[10 * 320 + 20] = 7;
        StdoutCapture capture;
        pushTap(SDL_SCANCODE_F12);
        sdlfront::pumpEvents();
        // Both rounds write to the same scratch directory, so the second screenshot finds 0001
        // taken and becomes 0002.
        const std::string name = scaled ? "softbody-0001.png" : "softbody-0002.png";
        EXPECT_EQ(capture.take(), "\nScreenshot " + name);
        const Picture pic = readPng(dir + "/" + name, true);
        const int w = pic.width;
        const int h = pic.height;
        const std::vector<uint8_t>& rgb = pic.rgb;
        const int s = scaled ? 3 : 1;
        ASSERT_EQ(w, 320 * s);
        ASSERT_EQ(h, 200 * s);
        // Frame pixel (20, 10) red, every other black.
        size_t wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
                // Dividing by the scale leads back to the frame's pixel: at scale 3 the columns 60
                // to 62 all give 20, and the rows 30 to 32 give 10.
                const bool inPixel = x / s == 20 && y / s == 10;
                wrong += p[0] != (inPixel ? 255 : 0) || p[1] != 0 || p[2] != 0;
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(pic.hasPhys, scaled);
        if (scaled) {
            // pHYs gives pixels per unit. Six across for each five down means that a pixel is 6/5,
            // or 1.2, times as tall as it is wide. The unit is unknown, as only the ratio is
            // meant.
            EXPECT_EQ(pic.physX, 6u);
            EXPECT_EQ(pic.physY, 5u);
            EXPECT_EQ(pic.physUnit, PNG_RESOLUTION_UNKNOWN);
        }
        // Closed inside the loop, so that the next round opens a new window with its own settings.
        sdlfront::close();
    }
}

// The window's pixel where a capture's dot goes when the picture, at scale
// 3 in a 1000x700 window, leaves 50 rows above it: the middle of the dot,
// 6 picture pixels in from the right and up from the top.  Taken while the
// capture runs and after it ended.
uint32_t dotWhileCapturing = 0;
// Both are at namespace scope because the pushes that fill them cannot capture, and the checks
// read them after the run.
uint32_t dotAfterCapture = 0;
// Declared early, as the two functions below use it and its body comes later.
uint32_t shownAt(SDL_Surface* surface, int x, int y);
uint32_t dotPixel() {
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow());
    // Works out to 968,38. The dot is 12 wide, and the capture dot table has it at 962,32 for this
    // place, so adding 6 each way gives its middle.
    return shownAt(surface, 20 + 960 - 6 * 3 + 6, 50 - 6 * 3 + 6);
}

// The window as it opens, at the largest scale the dummy desktop holds,
// the picture filling it: the middle of where its dot goes in the picture's
// top right corner, and that pixel's place in the frame.
bool filledWindow = false;
int dotFrameX = 0;
int dotFrameY = 0;
// Asks the front end for the picture's rectangle and for the dot's place, so it follows whatever
// scale the window opened at. It also notes whether the picture fills the window, which the case
// using it depends on, and which frame pixel lies under the dot. At 960x600 the dot is at 942,6
// and 12 wide, its middle is 948,12, and dividing by 3 gives frame pixel 316,4.
uint32_t cornerDotPixel() {
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    int pw = 0;
    int ph = 0;
    sdlfront::outputSize(w, h);
    sdlfront::frameRect(x, y, pw, ph);
    filledWindow = x == 0 && y == 0 && pw == w && ph == h;
    const sdlfront::CaptureDot dot = sdlfront::captureDotPlace(w, x, y, pw, ph, false);
    const int s = pw / 320;
    dotFrameX = (dot.x + dot.size / 2 - x) / s;
    dotFrameY = (dot.y + dot.size / 2 - y) / s;
    return shownAt(SDL_GetWindowSurface(sdlWindow()), dot.x + dot.size / 2, dot.y + dot.size / 2);
}

// A frame's pixel as the run showed it.
uint32_t frameColour(const std::vector<uint8_t>& rgb, int x, int y) {
    // Three bytes a pixel and 320 pixels a row; the result is packed as 0xRRGGBB, as shownAt()
    // does, so that the two can be compared.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// An animated PNG's frames are the frames the run showed, from `first` on.
void expectApngOf(const std::string& path, const HostRun& r, size_t first, size_t frames) {
    const Apng a = readApng(readWholeFile(path));
    ASSERT_EQ(a.error, "") << path;
    ASSERT_EQ(a.frames.size(), frames);
    // Stops before the loop could read past the frames that the run kept.
    ASSERT_LE(first + frames, r.shown.size());
    for (size_t k = 0; k < frames; ++k) {
        // Compared as a truth value, because EXPECT_EQ would try to print the contents of both
        // pictures when they differ.
        EXPECT_TRUE(a.frames[k].rgb == r.shown[first + k]) << path << ": frame " << k << " differs";
    }
}

// The colour of a pixel of the window's surface: what the window shows.
uint32_t shownAt(SDL_Surface* surface, int x, int y) {
    uint32_t pixel = 0;
    // Expects a surface with 4 bytes a pixel and a position inside it. SDL_GetRGB then takes the
    // channels apart by the surface's own format, so their order in memory does not matter.
    std::memcpy(&pixel, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

struct HostRunCase {
    const char* name;
    // The number of frames after which the window is closed, counted across restarts. A run may
    // end earlier by Esc.
    int steps;
    std::vector<Push> pushes;  // at: frames begun since the start, restarts and all
    // What the run did, checked once it has ended (the window still open).
    std::function<void(const HostRun& run, const std::string& dir)> check;
    // What Alt+F12 and Shift+F12 write (softbody's --capture-format).
    common::CaptureFormat captureFormat = common::CaptureFormat::Gif;
};

void PrintTo(const HostRunCase& c, std::ostream* os) { *os << c.name; }

class WindowHostRun : public Window, public ::testing::WithParamInterface<HostRunCase> {};

TEST_P(WindowHostRun, CarriesOutTheWindowsKeysInTheRun) {
    open();
    common::CaptureSettings captures;
    captures.format = GetParam().captureFormat;
    // Set for each case, so that the format of an earlier one does not stay in force.
    app::setWindowCaptures(captures);
    const HostRun run = runWindowHost(GetParam().steps, GetParam().pushes);
    // Every run ends with the program's statistics, the mouse let go.
    EXPECT_EQ(run.status, 0);
    // Exactly one, also in the cases with a restart: Ctrl+F5 starts the program again without the
    // shutdown text, which comes only at the end of the run.
    EXPECT_EQ(countOf(run.out, "\nShutting Down...\n"), 1u) << run.out;
    EXPECT_NE(run.out.find("\nFrames Per Second: "), std::string::npos) << run.out;
    EXPECT_FALSE(sdlfront::mouseCaptured());
    GetParam().check(run, dir);
}

// The cases script keys by frame number and check the titles, the output and the files afterwards.
// An event marked n is pumped before frame n, so it shows in titles[n] and not yet in titles[n -
// 1], and a capture started at n and stopped at m holds frames n to m - 1. The window is still
// open during a check, so its title and surface can be examined too.
INSTANTIATE_TEST_SUITE_P(
    Runs, WindowHostRun,
    ::testing::Values(
        HostRunCase{"TheMouseIsCapturedOnceTheProgramHasStarted", 5, {},
                    [](const HostRun& r, const std::string&) {
                        EXPECT_EQ(r.frames, 5);
                        EXPECT_EQ(r.titles, std::vector<std::string>(5, CAPTURED));
                        EXPECT_EQ(countOf(r.out, "Calling Initialize..."), 1u);
                        EXPECT_EQ(title(), "softbody");  // let go at the end
                    }},
        // Ctrl+F5 before frame 5: the program boots again and runs 15
        // frames from its start-up.
        HostRunCase{"CtrlF5StartsTheProgramOverAndTheRunGoesOn",
                    20,
                    {{5, [] { pushTap(SDL_SCANCODE_F5, KMOD_LCTRL); }}},
                    [](const HostRun& r, const std::string&) {
                        EXPECT_EQ(countOf(r.out, "Calling Initialize..."), 2u) << r.out;
                        // The session counts from the restart, 20 less the 5 before it, while the
                        // titles below go through the whole run.
                        EXPECT_EQ(r.frames, 15);
                        EXPECT_EQ(r.titles.size(), 20u);
                        EXPECT_EQ(r.titles.back(), CAPTURED);
                    }},
        HostRunCase{"ARestartLeavesTheMouseAsTheUserLeftIt",
                    10,
                    {{2, [] { pushTap(SDL_SCANCODE_F10, KMOD_LCTRL); }},
                     {5, [] { pushTap(SDL_SCANCODE_F5, KMOD_LCTRL); }}},
                    [](const HostRun& r, const std::string&) {
                        EXPECT_EQ(countOf(r.out, "Calling Initialize..."), 2u) << r.out;
                        ASSERT_EQ(r.titles.size(), 10u);
                        EXPECT_EQ(r.titles[1], CAPTURED);
                        EXPECT_EQ(r.titles[5], RELEASED);
                        // Starting the program captures the mouse, but here the user had released
                        // it before the restart, and it has to stay so to the last frame.
                        EXPECT_EQ(r.titles[9], RELEASED);
                    }},
        // Alt+F12 before frames 5 and 15: frames 5 to 14 in the GIF, the
        // title saying so while they are recorded.
        HostRunCase{"AltF12RecordsAGifAndAgainPutsItInPlace",
                    20,
                    {{5, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {15, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }}},
                    [](const HostRun& r, const std::string& d) {
                        ASSERT_EQ(r.titles.size(), 20u);
                        EXPECT_EQ(r.titles[4], CAPTURED);
                        EXPECT_EQ(r.titles[5], RECORDING);
                        EXPECT_EQ(r.titles[14], RECORDING);
                        EXPECT_EQ(r.titles[15], CAPTURED);
                        EXPECT_EQ(r.err, "softbody: recording " + d + "/softbody-0001.gif\n");
                        expectGifOf(d + "/softbody-0001.gif", 10);
                        EXPECT_FALSE(fs::exists(d + "/softbody-0002.gif"));
                    }},
        HostRunCase{"AGifStillRecordingAtTheEndIsPutInPlace",
                    12,
                    {{5, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }}},
                    [](const HostRun& r, const std::string& d) {
                        EXPECT_EQ(r.titles.back(), RECORDING);
                        // Nothing stopped this recording, so it runs from frame 5 to the last, 11,
                        // which makes 7 frames.
                        expectGifOf(d + "/softbody-0001.gif", 7);
                    }},
        HostRunCase{"CtrlF5EndsTheGifFirst",
                    15,
                    {{5, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {10, [] { pushTap(SDL_SCANCODE_F5, KMOD_LCTRL); }}},
                    [](const HostRun& r, const std::string& d) {
                        ASSERT_EQ(r.titles.size(), 15u);
                        EXPECT_EQ(r.titles[9], RECORDING);
                        EXPECT_EQ(r.titles[10], CAPTURED);
                        EXPECT_EQ(countOf(r.out, "Calling Initialize..."), 2u) << r.out;
                        // The recording is closed by the restart before frame 10 and holds frames
                        // 5 to 9; nothing of the new start is in it.
                        expectGifOf(d + "/softbody-0001.gif", 5);
                    }},
        // In an animated PNG by default, numbered with the screenshots (F12
        // took 0001): frames 5 to 14, a line at its start and its end, a red
        // dot above the picture while it runs, gone after.
        HostRunCase{"AltF12CapturesAnAnimatedPngWithTheScreenshots",
                    20,
                    {{0, [] { SDL_SetWindowSize(sdlWindow(), 1000, 700); }},
                     {3, [] { pushTap(SDL_SCANCODE_F12); }},
                     {5, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {10, [] { dotWhileCapturing = dotPixel(); }},
                     {15, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {18, [] { dotAfterCapture = dotPixel(); }}},
                    [](const HostRun& r, const std::string& d) {
                        ASSERT_EQ(r.titles.size(), 20u);
                        EXPECT_EQ(r.titles[4], CAPTURED);
                        EXPECT_EQ(r.titles[5], RECORDING);
                        EXPECT_EQ(r.titles[14], RECORDING);
                        EXPECT_EQ(r.titles[15], CAPTURED);
                        EXPECT_EQ(r.err, "softbody: recording " + d + "/softbody-0002.png\nsoftbody: saved " + d +
                                             "/softbody-0002.png\n");
                        // The picture file is compared with the frames kept by the run, which come
                        // from the frame memory. A dot drawn into the capture would show here as a
                        // difference.
                        expectApngOf(d + "/softbody-0002.png", r, 5, 10);
                        EXPECT_EQ(dotWhileCapturing, 0xE02020u);
                        EXPECT_EQ(dotAfterCapture, 0x000000u);
                    },
                    common::CaptureFormat::Apng},
        // The window as it opened, which the picture fills: the dot is in
        // the picture's top right corner while the capture runs, in the
        // window alone (the capture's frames are the frame memory's), and
        // the picture is back there after it.
        HostRunCase{"AltF12sDotInAWindowThePictureFills",
                    20,
                    {{5, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {10, [] { dotWhileCapturing = cornerDotPixel(); }},
                     {15, [] { pushTap(SDL_SCANCODE_F12, KMOD_LALT); }},
                     {18, [] { dotAfterCapture = cornerDotPixel(); }}},
                    [](const HostRun& r, const std::string& d) {
                        EXPECT_TRUE(filledWindow);
                        EXPECT_EQ(dotWhileCapturing, 0xE02020u);
                        ASSERT_EQ(r.shown.size(), 20u);
                        // At frame 18 the window shows frame 17 (18 is presented after).
                        EXPECT_EQ(dotAfterCapture, frameColour(r.shown[17], dotFrameX, dotFrameY));
                        // Shows that the picture itself does not have the dot's colour at that
                        // place, so the red read above can only be the dot. Events marked 10 are
                        // queued before frame 10 is drawn, when frame 9 is the latest one shown.
                        EXPECT_NE(frameColour(r.shown[9], dotFrameX, dotFrameY), 0xE02020u);
                        expectApngOf(d + "/softbody-0001.png", r, 5, 10);
                    },
                    common::CaptureFormat::Apng},
        // Shift+F12 after 40 frames: those 40 (less than 30 s since the
        // start) saved while the run goes on to its 70th frame.
        HostRunCase{"ShiftF12SavesTheFramesSoFarWhileTheRunGoesOn",
                    70,
                    {{40, [] { pushTap(SDL_SCANCODE_F12, KMOD_LSHIFT); }}},
                    [](const HostRun& r, const std::string& d) {
                        EXPECT_EQ(r.frames, 70);
                        // 40 frames at 70 a second are 0.57 s, printed as 0.6.
                        EXPECT_EQ(r.err, "softbody: saving the last 0.6 s (frames 0 to 39) into " + d +
                                             "/softbody-0001.png\nsoftbody: saved " + d + "/softbody-0001.png\n");
                        expectApngOf(d + "/softbody-0001.png", r, 0, 40);
                        EXPECT_FALSE(fs::exists(d + "/softbody-0002.png"));
                    },
                    common::CaptureFormat::Apng},
        // In GIF a clip is a GIF, numbered with Alt+F12's GIFs: the 40
        // frames' time, a frame kept no sooner than 2 cs after the one before.
        HostRunCase{"ShiftF12InGifSavesAGif",
                    70,
                    {{40, [] { pushTap(SDL_SCANCODE_F12, KMOD_LSHIFT); }}},
                    [](const HostRun& r, const std::string& d) {
                        EXPECT_EQ(r.frames, 70);
                        EXPECT_EQ(r.err, "softbody: saving the last 0.6 s (frames 0 to 39) into " + d +
                                             "/softbody-0001.gif\nsoftbody: saved " + d + "/softbody-0001.gif\n");
                        // 40 frames are 57 cs, so 20 to 40 pictures and 55 to 59 cs are accepted.
                        expectGifOf(d + "/softbody-0001.gif", 40);
                        EXPECT_FALSE(fs::exists(d + "/softbody-0001.png"));
                    }},
        // Resized to 1000x700 (the frame at scale 3, at 20,50), then Pause,
        // F12 and Esc before frame 10: the screenshot is taken paused, the
        // run ends without another frame, and the window still shows the
        // picture the screenshot holds, black around it.
        HostRunCase{"F12WhilePausedIsWhatTheWindowShowsAndEscEndsTheRun",
                    40,
                    {{0,
                      [] {
                          SDL_SetWindowSize(sdlWindow(), 1000, 700);
                          pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
                      }},
                     {10,
                      [] {
                          // All three keys are handled by one pump: the first pauses, the second
                          // takes the screenshot during the pause, and Esc ends the pause and
                          // reaches the program as its own key.
                          pushTap(SDL_SCANCODE_PAUSE);
                          pushTap(SDL_SCANCODE_F12);
                          pushTap(SDL_SCANCODE_ESCAPE);
                      }}},
                    [](const HostRun& r, const std::string& d) {
                        EXPECT_EQ(r.frames, 10);
                        EXPECT_NE(r.out.find("\nScreenshot softbody-0001.png\n"), std::string::npos) << r.out;
                        const Picture shot = readPng(d + "/softbody-0001.png", true);
                        const std::vector<uint8_t>& png = shot.rgb;
                        ASSERT_EQ(shot.width, 320);
                        ASSERT_EQ(shot.height, 200);
                        ASSERT_EQ(png.size(), 320u * 200u * 3u);
                        SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow());
                        ASSERT_NE(surface, nullptr);
                        ASSERT_EQ(surface->w, 1000);
                        ASSERT_EQ(surface->h, 700);
                        ASSERT_EQ(surface->format->BytesPerPixel, 4);
                        // Counts the wrong pixels and checks the number once, as a check for each
                        // of the 700000 pixels could fill the log.
                        size_t differ = 0;
                        std::vector<uint32_t> seen;
                        for (int y = 0; y < 700; ++y) {
                            for (int x = 0; x < 1000; ++x) {
                                // The picture covers columns 20 to 979 and rows 50 to 649, which
                                // is 960x600; everything else has to be black.
                                const bool inFrame = x >= 20 && x < 980 && y >= 50 && y < 650;
                                uint32_t want = 0;
                                if (inFrame) {
                                    const uint8_t* p =
                                        &png[(static_cast<size_t>((y - 50) / 3) * 320 + static_cast<size_t>((x - 20) / 3)) * 3];
                                    want = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
                                    seen.push_back(want);
                                }
                                differ += shownAt(surface, x, y) != want;
                            }
                        }
                        EXPECT_EQ(differ, 0u);
                        std::sort(seen.begin(), seen.end());
                        const auto colours = std::unique(seen.begin(), seen.end()) - seen.begin();
                        EXPECT_EQ(colours, 2);  // the wireframe on its background
                    }}));

// Starts softbody as a process of its own, so the command line, the exit status and both output
// streams are tested together. The rate of 0 lets the 35 frames run without waiting.
TEST(WindowProcess, SoftbodyRunsInTheWindowAndPrintsTheStatistics) {
    const ChildRun r = runSoftbody(scratchDir(), {"--frames", "35", "--fps", "0", "--start-ticks", "100"},
                                   {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCalling Initialize...\nShutting Down...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nClicks: "), std::string::npos);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// The -u pairs take the variables that lead SDL to a display out of the child's environment. What
// is left must end in status 2, nothing on standard output and one single line on standard error
// that names --headless.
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
