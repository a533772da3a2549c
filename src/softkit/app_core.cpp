/*
 * Turns the command line into one shared state, then runs the program's hooks against it, frame by
 * frame on a virtual clock, and closes down with an exit status. readCommandLine has to come
 * first, since it resets the state from which the later steps take their hooks and options.
 * startProgram, repeated virtualStep calls and endProgram then follow in that order. Both refusals
 * exit the process with status 2, so parsing never carries on past a bad argument.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/graphics.h"
#include "frontend/common/finish.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#include "softkit/app_detail.h"
#include "util/path_kind.h"

namespace softkit {

namespace detail {

namespace {

State theState;

constexpr uint64_t FRAMES_MAX = 1000000;
constexpr uint64_t NANOS_PER_SECOND = 1000000000ull;

std::string usageLine(const App& app) {
    std::string line = std::string("usage: ") + app.name + " [--headless] [--frames N] [--input FILE] [--screenshot FILE.png]";
    if (app.arguments != nullptr) {
        line += std::string(" ") + app.arguments;
    }
    return line + "\n";
}

void printHelp(const App& app) {
    std::fputs(usageLine(app).c_str(), stdout);
    if (app.about != nullptr) {
        std::printf("\n%s", app.about);
    }
    std::printf("\n");
    if (app.options != nullptr) {
        std::fputs(app.options, stdout);
    }
    std::printf(
        "  --headless           no window: the frames on a virtual clock, %u of them unless told\n"
        "  --frames N           draw at most N frames, 1 to %llu\n"
        "  --input FILE         headless: events by frame, one a line: FRAME key NAME down|up,\n"
        "                       FRAME mouse DX DY, FRAME buttons MASK (# starts a comment)\n"
        "  --screenshot FILE    headless: the last frame drawn, as a PNG\n"
        "  --help, -h           this text\n"
        "  --version, -V        the program's name and version\n"
        "\n"
        "In a window, Esc or closing the window ends the run.\n",
        app.frames, static_cast<unsigned long long>(FRAMES_MAX));
}

// "NAME: message" on standard error, nothing else; status 2.
[[noreturn]] void refuseFile(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", theState.app.name, message.c_str());
    std::exit(2);
}

}  // namespace

State& state() { return theState; }

void readCommandLine(int argc, char** argv, const App& app, bool window) {
    // Reset and filled before any parsing, because refuse() takes the program's name and usage
    // line from here.
    theState = State{};
    theState.app = app;
    Options& o = theState.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        Arguments args(argc, argv, i);
        if (arg == "--help" || arg == "-h") {
            printHelp(app);
            std::exit(0);
        }
        if (arg == "--version" || arg == "-V") {
            std::printf("%s %s\n", app.name, app.version);
            std::exit(0);
        }
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            uint64_t n = 0;
            // Zero parses as a number and needs its own test. FRAMES_MAX fits in 32 bits, so the
            // cast below loses nothing.
            if (!headless::parseUnsigned(args.value(), FRAMES_MAX, n) || n == 0) {
                refuse("--frames takes a count from 1 to " + std::to_string(FRAMES_MAX));
            }
            o.framesGiven = true;
            o.frames = static_cast<uint32_t>(n);
        } else if (arg == "--input") {
            o.input = args.value();
        } else if (arg == "--screenshot") {
            o.screenshot = args.value();
        } else if (app.argument == nullptr || !app.argument(args)) {
            refuse((!arg.empty() && arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg);
        }
        // Skips what value() consumed: for "--frames 5" at i = 1, position() is 2 and the loop
        // goes on at 3.
        i = args.position();
    }
    // Has to precede the two checks below, which test the headless flag.
    if (!window) {
        o.headless = true;
    }
    if (!o.screenshot.empty() && !o.headless) {
        refuse("--screenshot needs --headless");
    }
    if (!o.input.empty() && !o.headless) {
        refuse("--input needs --headless");
    }
    if (!o.screenshot.empty()) {
        // Tested before any frame is drawn, so an unusable path ends the program at once rather
        // than after the whole run.
        const WriteTarget t = inspectTarget(o.screenshot);
        if (t.kind == TargetKind::Refused) {
            refuseFile(o.screenshot + ": " + t.reason);
        }
        if (!o.input.empty() && outputReplacesInput(o.screenshot, o.input)) {
            refuseFile(o.screenshot + ": that file is the --input script");
        }
    }
    if (!o.input.empty()) {
        std::string error;
        if (!headless::loadScript(o.input, theState.events, error)) {
            refuseFile(error);
        }
    }
    if (!o.framesGiven && o.headless) {
        o.frames = app.frames;
    }
    // In a window without --frames, frames stays 0 and limited false, so that 0 is not taken as a
    // count.
    theState.limited = o.framesGiven || o.headless;
    // Last, so that the hook sees the finished options and the script already loaded.
    if (app.check != nullptr) {
        app.check();
    }
}

void startProgram() {
    startGraphics();
    if (theState.app.start != nullptr) {
        theState.app.start();
    }
}

bool virtualStep() {
    State& s = theState;
    if (s.ended || (s.limited && s.frame >= s.options.frames)) {
        s.ended = true;
        return false;
    }
    const uint32_t fps = s.app.fps == 0 ? 70 : s.app.fps;
    // Multiplying before dividing keeps rounding from adding up: at 70 fps frame 1 is at 14285714
    // ns and frame 70 at exactly one second. The product fits in 64 bits for any 32-bit frame
    // number.
    headless::advanceTo(static_cast<uint64_t>(s.frame) * NANOS_PER_SECOND / fps);
    // Stops at the first event of a later frame, so the events must be in frame order.
    while (s.nextEvent < s.events.size() && s.events[s.nextEvent].frame <= s.frame) {
        headless::deliverEvent(s.events[s.nextEvent++]);
    }
    pc::poll();
    // Tested after the events are delivered and polled, so an Esc scripted for frame 5 ends the
    // run with frames 0 to 4 drawn.
    if (keyDown[KEY_ESC] != 0) {
        s.ended = true;
        return false;
    }
    const bool goOn = s.app.frame == nullptr || s.app.frame(s.frame);
    presentFrame();
    ++s.frame;
    // A false from the hook only takes effect on the next call; this frame has been presented and
    // still returns true.
    s.ended = !goOn;
    return true;
}

int endProgram(bool writeFailed) {
    int status = theState.app.end != nullptr ? theState.app.end() : 0;
    stopGraphics();
    std::printf("\n");
    std::fflush(stdout);
    if (status == 0 && writeFailed) {
        status = 1;
    }
    return status;
}

}  // namespace detail

// Moves at_ onto the value, which is how the parsing loop learns to skip it. A second call takes
// the argument after that.
std::string Arguments::value() {
    if (at_ + 1 >= argc_) {
        refuse(current() + " needs a value");
    }
    return argv_[++at_];
}

void refuse(const std::string& problem) {
    const App& app = detail::state().app;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", app.name, problem.c_str());
    std::fputs(detail::usageLine(app).c_str(), stderr);
    std::exit(2);
}

const Options& options() { return detail::state().options; }

}  // namespace softkit
