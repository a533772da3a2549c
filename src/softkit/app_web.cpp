// softkit::run in a web page's module (softkit_add_web_page): a WASI
// reactor the page drives one frame per call, on the virtual clock of a
// headless run, so that the page's frame n is the headless run's frame n.
//
// The program's main is compiled as softkit_program_main (the page's
// build defines main to that name): sb_start calls it with the page's
// arguments, and softkit::run, here, reads them, starts the program and
// returns at once; each sb_step is one frame; the first step that draws
// none has run the program's end.  The host operations (platform/host.h)
// are defined here, beside run.  An end through host::exit (a refusal, a
// fatal message, std::exit) leaves through WASI's proc_exit, whose host
// throws: the page finds the instance finished and makes a fresh one to
// run again.
//
// The exports the page's shell (web/kit/page.js) calls are those of the
// demo's module where they mean the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/common/finish.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/common/host_keys.h"
#include "frontend/common/output_names.h"
#include "frontend/common/page_keys.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "platform/host.h"
#include "softkit/app.h"
#include "softkit/app_detail.h"

// The program's main, renamed by the page's build.
int softkit_program_main(int argc, char** argv);

#define SK_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

std::string buffer;                // text from the page
std::string result;                // text given back
std::vector<std::string> argText;  // the page's arguments
uint32_t pageTicks = 0;
bool running = false;
int status = 0;

common::PageKeys keys(headless::sendByte);
common::ShownFrame shown;
std::vector<uint8_t> rgba(pc::FRAME_BYTES * 4);

const char* giveBack(std::string text) {
    result = std::move(text);
    return result.c_str();
}

}  // namespace

namespace host {

void poll() { headless::hostPoll(); }

void exit(int code) {
    running = false;
    common::finishAndExit(code);
}

}  // namespace host

namespace softkit {

int run(int argc, char** argv, const App& app) {
    detail::readCommandLine(argc, argv, app, false);
    detail::State& s = detail::state();
    // The page runs until Esc (or the frame hook's end), as a window does,
    // unless it was given --frames.
    s.limited = s.options.framesGiven;
    headless::start(app.clock == Clock::SinceMidnight ? pageTicks : 0);
    running = true;
    detail::startProgram();
    return 0;
}

bool inWindow() { return false; }

}  // namespace softkit

// The arguments after the program's name: the first size bytes of the
// buffer, each ended by a NUL.
SK_EXPORT("sb_args") void sbArgs(uint32_t size) {
    argText.clear();
    std::string_view text(buffer.data(), std::min<size_t>(size, buffer.size()));
    while (!text.empty()) {
        const size_t end = text.find('\0');
        argText.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Power-on, then the program's main with the arguments given: the program
// started (its start hook has run) unless it ended on the way.
SK_EXPORT("sb_start") void sbStart(uint32_t startTicks) {
    pageTicks = startTicks;
    status = 0;
    keys = common::PageKeys(headless::sendByte);
    std::vector<std::string> words;
    words.emplace_back("program");
    words.insert(words.end(), argText.begin(), argText.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    softkit_program_main(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
}

// One frame: 1 when one was drawn; 0 once the run has ended (the step that
// found the end ran the program's end hook and stopGraphics).
SK_EXPORT("sb_step") int32_t sbStep() {
    if (!running) {
        return 0;
    }
    if (softkit::detail::virtualStep()) {
        std::fflush(stdout);
        return 1;
    }
    running = false;
    status = softkit::detail::endProgram(false);
    std::fflush(stdout);
    return 0;
}

SK_EXPORT("sb_running") int32_t sbRunning() { return running ? 1 : 0; }

SK_EXPORT("sb_status") int32_t sbStatus() { return status; }

SK_EXPORT("sb_frames") uint32_t sbFrames() { return softkit::detail::state().frame; }

SK_EXPORT("sb_frames_per_second") uint32_t sbFramesPerSecond() {
    const uint32_t fps = softkit::detail::state().app.fps;
    return fps == 0 ? 70 : fps;
}

// Room for size bytes of text from the page.
SK_EXPORT("sb_buffer") char* sbBuffer(uint32_t size) {
    buffer.assign(size, '\0');
    return buffer.data();
}

// The first size bytes of the buffer as --input lines (frames from the
// start of the run), queued after those given: their number, or -1 with
// the fault as the result text.
SK_EXPORT("sb_input") int32_t sbInput(uint32_t size) {
    std::vector<headless::InputEvent> events;
    std::string error;
    const std::string_view text(buffer.data(), std::min<size_t>(size, buffer.size()));
    if (text.size() > headless::SCRIPT_MAX_BYTES || !headless::parseScript(text, "input", events, error)) {
        giveBack(error.empty() ? "input: too large" : error);
        return -1;
    }
    // The events not yet delivered stay in frame order, those of a frame
    // in the order given.
    softkit::detail::State& s = softkit::detail::state();
    s.events.insert(s.events.end(), events.begin(), events.end());
    std::stable_sort(s.events.begin() + static_cast<std::ptrdiff_t>(s.nextEvent), s.events.end(),
                     [](const headless::InputEvent& a, const headless::InputEvent& b) { return a.frame < b.frame; });
    return static_cast<int32_t>(events.size());
}

SK_EXPORT("sb_result") const char* sbResult() { return result.c_str(); }

SK_EXPORT("sb_result_length") uint32_t sbResultLength() { return static_cast<uint32_t>(result.size()); }

// The frame through the pixel mask and the DAC: 320 x 200 RGBA.
SK_EXPORT("sb_pixels") const uint8_t* sbPixels() {
    common::frameRgba(rgba.data());
    return rgba.data();
}

// Live input: a set-1 byte, mouse motion in mickeys, the buttons.
SK_EXPORT("sb_key") void sbKey(uint32_t byte) { headless::sendByte(static_cast<uint8_t>(byte)); }

SK_EXPORT("sb_mouse") void sbMouse(int32_t dx, int32_t dy) { headless::moveMouse(dx, dy); }

SK_EXPORT("sb_buttons") void sbButtons(uint32_t mask) { headless::setButtons(static_cast<uint16_t>(mask & 7)); }

// A key by its PC key number (keymap.js) pressed (down 1; repeat 1 for a
// typematic repeat) or let go: its bytes now, a release once a frame has
// run with the key down (frontend/common/page_keys.h).
SK_EXPORT("sb_kit_key") void sbKitKey(uint32_t key, uint32_t down, uint32_t repeat) {
    common::pageKeyEvent(keys, key, down != 0, repeat != 0);
}

// A frame has run: the breaks held for it.
SK_EXPORT("sb_kit_frame_end") void sbKitFrameEnd() { common::pageFrameEnded(keys); }

// What the key with the modifiers (1 Alt, 2 Ctrl) asks of the host: a
// HOST_ACTION of keymap.js, 0 for a key that goes to the program.
SK_EXPORT("sb_kit_host_action") uint32_t sbKitHostAction(uint32_t key, uint32_t modifiers) {
    return static_cast<uint32_t>(common::hostAction(common::pageKey(key), static_cast<uint8_t>(modifiers)));
}

// The frame as shown, for the page's paletted PNG: each pixel's DAC entry
// (64000 bytes) and the 256 entries' 8-bit colours (768 bytes).
SK_EXPORT("sb_kit_shown_frame") const uint8_t* sbKitShownFrame() {
    common::frameAsShown(shown);
    return shown.index;
}

SK_EXPORT("sb_kit_shown_colours") const uint8_t* sbKitShownColours() { return &shown.colour[0][0]; }

// The name of the page's screenshot after `taken` of them were saved
// (NAME-0001.png first, NAME the program's), sb_kit_text_length() bytes.
SK_EXPORT("sb_kit_screenshot_name") const char* sbKitScreenshotName(uint32_t taken) {
    return giveBack(common::numberedName(softkit::detail::state().app.name, common::outputNumber(taken), "png"));
}

SK_EXPORT("sb_kit_text_length") uint32_t sbKitTextLength() { return static_cast<uint32_t>(result.size()); }
