// The usual main loop of a toolkit program, as a helper: the command line
// read (window or --headless, --frames, --input, --screenshot, --help,
// --version), the graphics started, then frame after frame: the input
// taken (pc::poll, so that Esc reaches keyDown), the program's frame drawn
// into the back buffer, presentFrame, the window shown and paced; the run
// ends on Esc, on a closed window, after --frames or when the frame says
// so, and the graphics are stopped.
//
//   #include "softkit/app.h"
//   bool frame(uint32_t n) { fillRect(10, 10, 50, 50, 4); return true; }
//   int main(int argc, char** argv) {
//       return softkit::run(argc, argv, {.name = "hello", .frame = frame});
//   }
//
// Nothing of the toolkit changes under it: a program may call any toolkit
// routine from its hooks, and one that wants its own loop does not use
// this at all.
//
// Linked as softkit::app, which also holds the program's host operations
// (platform/host.h): a program linking it links no other host.  In a web
// page's module (softkit_add_web_page) the same program runs one frame per
// call from the page, on the virtual clock of a headless run, so that the
// page's frame k equals the headless run's.
#pragma once

#include <cstdint>
#include <string>

namespace softkit {

// Where a window run's BIOS count starts (a headless run's starts at 0).
enum class Clock : uint8_t { FromZero, SinceMidnight };

// What run() made of the command line, for the program's hooks.
struct Options {
    bool headless = false;     // --headless, or a build without the window
    bool framesGiven = false;  // --frames N
    uint32_t frames = 0;       // the frames a run draws at most: --frames, else App::frames headless, none in a window
    std::string input;         // --input FILE: headless key, mouse and button events by frame
    std::string screenshot;    // --screenshot FILE.png: the last frame drawn, headless
};

// The program's own arguments, one at a time (App::argument).
class Arguments {
public:
    Arguments(int argc, char** argv, int at) : argc_(argc), argv_(argv), at_(at) {}
    // The argument being looked at.
    std::string current() const { return argv_[at_]; }
    // The one after it, taken as this one's value; without one the program
    // is refused ("OPTION needs a value").
    std::string value();
    int position() const { return at_; }

private:
    int argc_;
    char** argv_;
    int at_;
};

struct App {
    // The front of every message, the window's title, what --version names.
    const char* name = "softkit_program";
    const char* version = "0";
    // The usage line's end after the options run() takes ("PICTURE.pcx",
    // "[--bank FILE]"), and for --help a paragraph about the program and
    // the lines of its own options.  Each may be null.
    const char* arguments = nullptr;
    const char* about = nullptr;
    const char* options = nullptr;
    // Frames a second: the window's pace, and the virtual clock of a
    // headless run (frame k at k / fps seconds).
    uint32_t fps = 70;
    // The frames of a headless run without --frames.
    uint32_t frames = 1;
    Clock clock = Clock::FromZero;
    // An argument run() does not know: true when the program takes it
    // (with args.value() for a value), false to have it refused as
    // "unknown option ARG" (or "unexpected argument ARG").
    bool (*argument)(Arguments& args) = nullptr;
    // After the command line, before anything is shown: refuse() here ends
    // the program with status 2 and nothing on standard output.
    void (*check)() = nullptr;
    // After startGraphics: load, build, draw what stays.
    void (*start)() = nullptr;
    // Frame n (0, 1, 2, ...): draw into the back buffer, which run()
    // presents after it.  False ends the run after this frame.  Without a
    // frame hook every frame shows the back buffer as start left it.
    bool (*frame)(uint32_t n) = nullptr;
    // After the last frame (and the screenshot), before stopGraphics: the
    // program's exit status (0 without an end hook).
    int (*end)() = nullptr;
};

// Runs the program: the command line, start, the frames, end; returns the
// exit status for main to return.  --help and --version print on standard
// output and end with status 0; a bad argument prints "NAME: PROBLEM" and
// the usage on standard error and ends with status 2; so does a window
// that cannot be opened (its one line, suggesting --headless), an --input
// script that cannot be read, and a --screenshot that could not be
// written to at all.  A screenshot that fails when it is written is told
// in one line and gives status 1.
int run(int argc, char** argv, const App& app);

// "NAME: problem" and the usage on standard error; exit status 2.  For the
// program's argument and check hooks.
[[noreturn]] void refuse(const std::string& problem);

// The command line as run() read it.
const Options& options();

// The run is in a window (false headless and in a web page).
bool inWindow();

}  // namespace softkit
