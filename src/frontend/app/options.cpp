/*
 * Turns the command line into an AppOptions, driven by one table. parseOptions looks each argument
 * up in OPTIONS and calls the entry's take function, which writes through an OptionReader into a
 * local AppOptions; the rules that involve several options are checked only after the last
 * argument, so the order of options does not matter to them. The caller's options are written only
 * when the result is Run. The help text is generated from the same table, so an entry added there
 * is both parsed and listed.
 */
#include "frontend/app/options.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "util/extended.h"

#include "frontend/common/capture.h"
#include "frontend/common/host_keys.h"
#include "frontend/headless/script.h"

namespace app {

namespace {

// Works on the text alone: the file need not exist and links are not resolved. Base /home/u with
// ../a.png gives /home/a.png; an absolute path ignores base.
std::string absoluteFrom(const std::string& base, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        p = std::filesystem::path(base) / p;
    }
    return p.lexically_normal().string();
}

}  // namespace

// The state of one parse, for the table's take functions.
struct OptionReader {
    // Refers to the local options of parseOptions, so a take function fills them directly; message
    // is the caller's string.
    AppOptions& o;
    std::string& message;
    // Set before each take call, so that a refusal quotes the spelling the user typed.
    std::string name;  // the option as given
    // Only noted while reading; parseOptions acts on it after the last argument, so "--help
    // --bogus" is still an error.
    bool wantHelp = false;
    bool wantVersion = false;

    // Returns true so that a flag's table entry can be a single expression; a flag has no value
    // that could be refused.
    static bool flag(bool& target) {
        target = true;
        return true;
    }

    // Checks text against lo to hi, both included, and leaves out alone on failure. hi must not
    // exceed UINT32_MAX, or the cast below would cut the value. With 1 to 16, "0" parses but is
    // refused by the test against lo.
    bool number(const std::string& text, uint64_t lo, uint64_t hi, uint32_t& out) {
        uint64_t v = 0;
        if (!headless::parseUnsigned(text, hi, v) || v < lo) {
            message = "softbody: " + name + " '" + text + "': expected a whole number from " + std::to_string(lo) +
                      " to " + std::to_string(hi);
            return false;
        }
        out = static_cast<uint32_t>(v);
        return true;
    }

    // A path, not empty, taken from the starting directory.  what names the
    // thing it needs ("a file").
    bool path(const std::string& text, const char* what, std::string& out) {
        // Joined to the starting directory, an empty text would name that directory itself.
        if (text.empty()) {
            message = "softbody: " + name + " needs " + what;
            return false;
        }
        out = absoluteFrom(o.startDir, text);
        return true;
    }

    // Splits at the first colon, so the file name may hold further ones: "12:a:b.png" is frame 12
    // and file a:b.png. Each accepted value is appended, which is what makes the repeatable
    // options add up.
    bool frameFile(const std::string& text, std::vector<FrameFile>& list) {
        const size_t colon = text.find(':');
        FrameFile f;
        uint64_t v = 0;
        // The order matters: the colon must be known to exist before substr uses its position.
        // "12" fails for lack of a colon and "12:" for lack of a file.
        if (colon == std::string::npos || colon + 1 >= text.size() ||
            !headless::parseUnsigned(text.substr(0, colon), UINT32_MAX, v)) {
            message = "softbody: " + name + " '" + text + "': expected N:FILE, N a frame number from 0";
            return false;
        }
        f.frame = static_cast<uint32_t>(v);
        f.path = absoluteFrom(o.startDir, text.substr(colon + 1));
        list.push_back(f);
        return true;
    }
};

namespace {

using R = OptionReader;
using V = const std::string&;

// Each row follows the field order of OptionSpec. The lambdas capture nothing, which lets them
// convert to the plain function pointer in take; what they need reaches them through the reader.
// Within a scope, the order of rows is the order in --help.
constexpr OptionSpec OPTIONS[] = {
    {"--help", "-h", nullptr, Scope::Both, false, "this text", [](R& r, V) { return R::flag(r.wantHelp); }},
    {"--version", "-V", nullptr, Scope::Both, false, "the version and the arithmetic it was built with",
     [](R& r, V) { return R::flag(r.wantVersion); }},
    {"--data", nullptr, "DIR", Scope::Both, false,
     "read the demo's files from DIR; without it: $SOFTBODY_DATA, else the\n"
     "current folder if it holds them, else the installed share/softbody\n"
     "(the source tree's data/ for a program run from its build tree)",
     [](R& r, V v) {
         // Set even if the path is then refused, which does no harm: a failed take ends the parse
         // and its options are dropped.
         r.o.dataGiven = true;
         return r.path(v, "a directory", r.o.dataDir);
     }},
    {"--where", nullptr, nullptr, Scope::Both, false,
     "print the folder the demo's files would be read from and exit\n"
     "(status 2 when it lacks one of them, or no place holds them)",
     [](R& r, V) { return R::flag(r.o.where); }},
    {"--headless", nullptr, nullptr, Scope::Both, false, "no window: run on a virtual clock (for tests and recordings)",
     [](R& r, V) { return R::flag(r.o.headless); }},
    {"--frames", nullptr, "N", Scope::Both, false, "press Esc after the N-th frame (headless default: 700)",
     [](R& r, V v) {
         // Records that a count was given, since 0 is a valid count and cannot stand for "not
         // given".
         r.o.framesGiven = true;
         return r.number(v, 0, UINT32_MAX, r.o.frames);
     }},
    {"--fps", nullptr, "N", Scope::Both, false, "frames per second (default 70; 0: unpaced, window only)",
     [](R& r, V v) { return r.number(v, 0, MAX_FPS, r.o.fps); }},
    {"--start-ticks", nullptr, "N", Scope::Both, false,
     "BIOS tick count at start; seeds the random generator\n"
     "(headless default 0, window default: ticks since midnight)",
     [](R& r, V v) {
         // 0 is a valid tick count too, so presence needs its own flag.
         r.o.startTicksGiven = true;
         return r.number(v, 0, UINT32_MAX, r.o.startTicks);
     }},
    {"--input", nullptr, "FILE", Scope::Both, false,
     "scripted input, one event a line:\n"
     "  FRAME key NAME down|up    NAME: esc up down left right\n"
     "    kp_plus kp_minus space enter a-z 0xNN grey_up grey_down\n"
     "    grey_left grey_right grey_home grey_end grey_pgup\n"
     "    grey_pgdn grey_insert grey_delete grey_enter grey_slash\n"
     "    grey_ctrl grey_alt\n"
     "  FRAME mouse DX DY         mickeys, DY grows downward\n"
     "  FRAME buttons MASK        bit 0 left, 1 right, 2 middle\n"
     "key names in any case; blank lines and # comments are skipped;\n"
     "frames count from 0",
     [](R& r, V v) { return r.path(v, "a file", r.o.inputPath); }},
    {"--screenshot", nullptr, "N:FILE", Scope::Both, true, "PNG of frame N as presented (repeatable)",
     [](R& r, V v) { return r.frameFile(v, r.o.screenshots); }},
    {"--screenshot-scale", nullptr, "N", Scope::Both, false,
     "F12's and --screenshot's PNGs at this whole-number scale,\n"
     "nearest neighbour (default 1); with --aspect their pHYs says\n"
     "the pixels are 1.2 times as tall as wide",
     [](R& r, V v) { return r.number(v, 1, MAX_SCALE, r.o.screenshotScale); }},
    {"--dump", nullptr, "N:FILE", Scope::Both, true,
     "every point's state and the camera after frame N (repeatable):\n"
     "  one line a point: SLOT INDEX X Y Z VX VY VZ SCREENX SCREENY\n"
     "  (the six floats in C hexadecimal, %a), then: camera X Y Z",
     [](R& r, V v) { return r.frameFile(v, r.o.dumps); }},
    {"--record", nullptr, "FILE", Scope::Both, false,
     "the session's input as a recording (docs/RECORDING.md): what\n"
     "made it, the events, a check of the state every 70 frames and\n"
     "at the end; --replay FILE plays it back and verifies it",
     [](R& r, V v) { return r.path(v, "a file", r.o.recordPath); }},
    {"--replay", nullptr, "FILE", Scope::Both, false,
     "play a --record recording and verify its checks as the run\n"
     "reaches them (docs/RECORDING.md): the first state that differs\n"
     "ends the run (status 1); a data file that differs from the one\n"
     "recorded stops it before it starts (status 2); the run ends at\n"
     "the recording's end unless --frames is given",
     [](R& r, V v) { return r.path(v, "a file", r.o.replayPath); }},
    {"--ignore-data", nullptr, nullptr, Scope::Both, false,
     "--replay even when the data files differ from the recorded ones",
     [](R& r, V) { return R::flag(r.o.ignoreData); }},
    {"--from", nullptr, "N", Scope::Both, false,
     "the GIF and the --video capture start at frame N (the frames\n"
     "before it are run, not written)",
     [](R& r, V v) { return r.number(v, 0, UINT32_MAX, r.o.from); }},
    {"--to", nullptr, "N", Scope::Both, false,
     "the GIF and the --video capture end before frame N; a --replay\n"
     "run ends there",
     [](R& r, V v) {
         // The end frame is excluded, so the smallest useful value is 1: frames 0 up to but not
         // including 1. That leaves 0 free as the unset default, with toGiven telling the two
         // apart.
         r.o.toGiven = true;
         return r.number(v, 1, UINT32_MAX, r.o.to);
     }},
    {"--gif", nullptr, "FILE", Scope::Both, false,
     "the run as an animated GIF, about 40 frames a second (a frame\n"
     "shown less than 2/100 s is left out: browsers stretch such delays)",
     [](R& r, V v) { return r.path(v, "a file", r.o.gifPath); }},
    {"--video", nullptr, "FILE", Scope::Both, false,
     "the run captured, every frame at 70 a second, in the format of\n"
     "FILE's extension: .png or .apng (animated PNG), .mp4 (H.264),\n"
     ".webm (VP9), .gif; with --replay, rendered headless faster than\n"
     "real time (a progress line when standard error is a terminal);\n"
     "removed, not kept, when the replay diverges or the run is stopped",
     [](R& r, V v) { return r.path(v, "a file", r.o.videoPath); }},
    {"--video-lossless", nullptr, nullptr, Scope::Both, false,
     "an MP4 --video in H.264 4:4:4 at quantiser 0: it decodes to\n"
     "exactly the frames shown",
     [](R& r, V) { return R::flag(r.o.videoLossless); }},
    {"--scale", nullptr, "N", Scope::Both, false,
     "whole-number scale, nearest neighbour: the window's (default:\n"
     "largest that fits, up to 4) and the captures' (default 1)",
     [](R& r, V v) { return r.number(v, 1, MAX_SCALE, r.o.scale); }},
    {"--aspect", nullptr, nullptr, Scope::Both, false,
     "4:3 as on a VGA monitor (pixels 1.2 times as tall as wide): the\n"
     "window's picture; a video's sample aspect 5:6, an animated PNG's\n"
     "and a screenshot's pHYs, the pixels themselves not stretched",
     [](R& r, V) { return R::flag(r.o.aspect); }},
    {"--capture-format", nullptr, "FORMAT", Scope::Window, false,
     "what Alt+F12 and Shift+F12 write: apng (the default), mp4,\n"
     "webm or gif",
     [](R& r, V v) {
         // Serves only to validate the name; the options keep the text, not this value.
         common::CaptureFormat f;
         if (!common::captureFormatNamed(v, f)) {
             r.message = "softbody: --capture-format '" + v + "': expected apng, mp4, webm or gif";
             return false;
         }
         r.o.captureFormat = v;
         return true;
     }},
    {"--fullscreen", nullptr, nullptr, Scope::Window, false, "start in fullscreen; Alt+Enter toggles it while running",
     [](R& r, V) { return R::flag(r.o.fullscreen); }},
};

// As sdlfront's input handles them (src/frontend/sdl/input.cpp).
constexpr WindowKey WINDOW_KEYS[] = {
    {"Ctrl+F10", "let the mouse go, or capture it again (so does a click\nin the window)"},
    {"Pause", "pause: the picture and the clock stop; Pause again goes on,\nEsc ends the run"},
    {"Ctrl+F5", "start the demo over, as a reboot would"},
    {"F12", "save a screenshot, softbody-NNNN.png, into the starting\ndirectory (at the --screenshot-scale)"},
    {"Alt+F12", "start or stop a capture in the --capture-format (an animated\n"
                "PNG unless told), softbody-NNNN.png (.mp4, .webm, .gif) beside\n"
                "the screenshots; a red dot beside the picture (in its corner\n"
                "when it fills the window) while it records"},
    {"Shift+F12", "save the last 30 seconds (less since the start) as a clip in\n"
                  "the --capture-format, rendered in the background from the\n"
                  "run's recording while the run goes on"},
    {"Alt+Enter", "fullscreen on and off"},
    {"Alt+Left", "back one second (each press) and on from there; the\nrecording keeps the branch taken"},
};

// Matches the whole name or alias, so an abbreviation such as "--head" is not found. The pointer
// leads into the constant table: it stays valid for the whole run, and parseOptions compares such
// pointers to spot a repeated option.
const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& option : OPTIONS) {
        if (name == option.name || (option.alias != nullptr && name == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// The span views a table of static lifetime, so callers may keep it.
std::span<const OptionSpec> optionTable() { return OPTIONS; }

std::span<const WindowKey> windowKeys() { return WINDOW_KEYS; }

// Works in three steps: read the arguments, answer help or version, then check the options against
// each other. On a result other than Run the caller's options are left as they were.
// defaultDataDir stands when --data is not given.
ParseResult parseOptions(int argc, const char* const* argv, const std::string& defaultDataDir,
                         AppOptions& options, std::string& message) {
    AppOptions o;
    std::error_code ec;
    // Has to come before the loop, since path options are made absolute against startDir as they
    // are read.
    o.startDir = std::filesystem::current_path(ec).string();
    if (ec) {
        message = "softbody: cannot tell the current directory: " + ec.message();
        return ParseResult::Error;
    }
    o.dataDir = defaultDataDir;
    OptionReader reader{o, message, "", false, false};
    std::vector<const OptionSpec*> given;  // in the order given, once each
    int next = 1;
    while (next < argc) {
        const std::string arg = argv[next++];
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        // Only long names are split, at the first '=': "--input=a=b" gives the name --input and
        // the value a=b. A short form such as "-h=x" stays whole and ends as an unknown option.
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        const OptionSpec* option = findOption(name);
        if (option == nullptr) {
            message = "softbody: unknown option '" + arg + "' (try --help)";
            return ParseResult::Error;
        }
        // A second value for a one-time option would silently win over the
        // first.
        const bool again = std::find(given.begin(), given.end(), option) != given.end();
        // Compared by table entry, not by spelling, so "-h --help" counts as the same option given
        // twice.
        if (again && !option->repeatable) {
            message = "softbody: " + name + " given twice";
            return ParseResult::Error;
        }
        if (!again) {
            given.push_back(option);
        }
        // The value: the text after '=' in --name=value, or the next
        // argument.
        std::string value;
        if (option->placeholder == nullptr) {
            // Without this refusal the text in "--headless=no" would be dropped and the flag
            // switched on.
            if (hasInline) {
                message = "softbody: " + name + " takes no value";
                return ParseResult::Error;
            }
        } else if (hasInline) {
            // May be empty, as in "--input="; the take function then decides, and for a path it
            // refuses.
            value = inlineValue;
        } else if (next < argc) {
            // Taken whatever it looks like: in "--input --headless" the file is named --headless
            // and the flag is not set.
            value = argv[next++];
        } else {
            message = "softbody: " + name + " needs a value (try --help)";
            return ParseResult::Error;
        }
        // Must precede take, whose messages quote it.
        reader.name = name;
        if (!option->take(reader, value)) {
            return ParseResult::Error;
        }
    }
    // Help goes before version, and both go before the checks below: "--headless --fps 0 --help"
    // prints the help rather than the refusal of --fps 0.
    if (reader.wantHelp) {
        return ParseResult::Help;
    }
    if (reader.wantVersion) {
        return ParseResult::Version;
    }
    // The first option given that this kind of run has no use for.
    for (const OptionSpec* option : given) {
        // headless is settled only once the loop has ended, so "--fullscreen --headless" is
        // refused in either order.
        if (option->scope == Scope::Window && o.headless) {
            message = std::string("softbody: ") + option->name + " is for the window; --headless has none";
            return ParseResult::Error;
        }
        if (option->scope == Scope::Headless && !o.headless) {
            message = std::string("softbody: ") + option->name + " is for --headless runs; the window has none";
            return ParseResult::Error;
        }
    }
    // The table lets 0 through because it is valid in the window; whether the run is headless is
    // known only here.
    if (o.headless && o.fps == 0) {
        message = "softbody: --fps 0 (unpaced) needs the window; headless runs need 1 to " + std::to_string(MAX_FPS);
        return ParseResult::Error;
    }
    // The end is excluded, so --from 10 --to 10 holds nothing while --from 9 --to 10 holds one
    // frame. Without --to there is no end to compare with, and to is just its default 0.
    if (o.toGiven && o.from >= o.to) {
        message = "softbody: --from " + std::to_string(o.from) + " is not before --to " + std::to_string(o.to) +
                  ": the capture would hold no frame";
        return ParseResult::Error;
    }
    // --aspect is a --screenshot's too (its pHYs); --scale and
    // --video-lossless are not.
    const bool aspectUnused = o.aspect && o.screenshots.empty();
    // A scale of 0 means not given, as the option accepts only 1 and up. In a headless run with no
    // --video, each of the three would have no effect, apart from --aspect with a --screenshot.
    if (o.headless && o.videoPath.empty() && (o.scale != 0 || aspectUnused || o.videoLossless)) {
        // Names one option when several are unused: --scale first, then --aspect, then
        // --video-lossless. So "--scale 2 --aspect" is told about --scale.
        message = o.scale == 0 && aspectUnused
                      ? "softbody: --aspect is for the window, a --video capture or a --screenshot; this headless run "
                        "has none"
                      : std::string("softbody: ") + (o.scale != 0 ? "--scale" : "--video-lossless") +
                            " is for the window or a --video capture; this headless run has neither";
        return ParseResult::Error;
    }
    // Here too 0 means not given, since the option starts at 1.
    if (o.headless && o.screenshotScale != 0 && o.screenshots.empty()) {
        message = "softbody: --screenshot-scale is for the window's F12 or a --screenshot; this headless run has neither";
        return ParseResult::Error;
    }
    if (!o.replayPath.empty() && !o.inputPath.empty()) {
        message = "softbody: --replay and --input both give the run's input; give one";
        return ParseResult::Error;
    }
    // A replay runs to the recording's end unless --frames says otherwise:
    // its length is known once the recording is read.
    if (o.headless && !o.framesGiven && o.replayPath.empty()) {
        // Setting framesGiven as well makes the default behave like a typed --frames 700, so the
        // frame check below covers it: --screenshot 700:a.png is refused, 699:a.png is not.
        o.frames = HEADLESS_DEFAULT_FRAMES;
        o.framesGiven = true;
    }
    // A window run or a replay without --frames has no known length at this point, so its
    // screenshots and dumps go unchecked here. frameFilesWithin takes the count as an argument,
    // which allows the same check once a length is known.
    if (o.framesGiven && !frameFilesWithin(o, o.frames, message)) {
        return ParseResult::Error;
    }
    // The only write to the caller's options, made after the last check has passed.
    options = o;
    return ParseResult::Run;
}

// Screenshots are checked before dumps, each in the order given, and the first one out of range is
// reported. message is left alone on success.
bool frameFilesWithin(const AppOptions& o, uint32_t frames, std::string& message) {
    for (const auto* list : {&o.screenshots, &o.dumps}) {
        for (const FrameFile& f : *list) {
            // Frames count from 0, so a run of 700 ends with frame 699 and frame 700 is already
            // outside.
            if (f.frame >= frames) {
                // The list's address tells which option the entry came from, as a FrameFile does
                // not record it.
                const char* which = list == &o.screenshots ? "--screenshot" : "--dump";
                // With no frames at all, frames - 1 would wrap round to 4294967295, so the range
                // then reads "0 to none".
                message = std::string("softbody: ") + which + " " + std::to_string(f.frame) + ":" + f.path +
                          ": the run has " + std::to_string(frames) + " frames (0 to " +
                          (frames == 0 ? std::string("none") : std::to_string(frames - 1)) + ")";
                return false;
            }
        }
    }
    return true;
}

namespace {

// The column the help text starts in.
constexpr size_t HELP_COLUMN = 23;

// One entry of --help: the label, then the help's first line at
// HELP_COLUMN and its further lines under it.
void addEntry(std::string& out, const std::string& label, const char* help) {
    std::string line = "  " + label;
    // Pads to the column while at least two spaces remain, which holds for labels of up to 21
    // characters with the indent. "  --frames N" has 12 and gets 11 more, reaching 23. "
    // --screenshot-scale N" has 22, so it gets two and its help starts at 24, one past the lines
    // below it.
    line.append(line.size() + 2 <= HELP_COLUMN ? HELP_COLUMN - line.size() : 2, ' ');
    const char* at = help;
    for (;;) {
        // The last line has no '\n' after it and ends the loop; a help text ending in '\n' would
        // add a line of blanks.
        const char* end = std::strchr(at, '\n');
        if (end == nullptr) {
            out += line + at + "\n";
            return;
        }
        out += line + std::string(at, end) + "\n";
        // From the second line on, the label gives way to plain indentation.
        line.assign(HELP_COLUMN, ' ');
        at = end + 1;
    }
}

// Walks the table once per scope, so options are grouped by the run they suit while keeping their
// table order inside a group.
std::string makeUsage() {
    std::string out =
        "Usage: softbody [options]\n"
        "The soft-body demo: a springy cube and a flag on a pole.  Mouse motion pushes\n"
        "the cube; Up and Down move the camera back and forward, keypad + and - raise\n"
        "and lower it; Esc ends the run.\n"
        "\n";
    // The options for both kinds of run have no heading and follow the introduction directly.
    const std::pair<Scope, const char*> groups[] = {
        {Scope::Both, nullptr}, {Scope::Window, "Window only:"}, {Scope::Headless, "Headless only:"}};
    for (const auto& [scope, heading] : groups) {
        bool first = true;
        for (const OptionSpec& option : OPTIONS) {
            if (option.scope != scope) {
                continue;
            }
            // Printed with the first option of the scope rather than before the loop, so a scope
            // without options leaves no bare heading.
            if (first && heading != nullptr) {
                out += std::string(heading) + "\n";
            }
            first = false;
            // Builds labels such as "--help, -h" or "--data DIR"; alias and placeholder may be
            // null and must be tested before they are appended.
            std::string label = option.name;
            if (option.alias != nullptr) {
                label += std::string(", ") + option.alias;
            }
            if (option.placeholder != nullptr) {
                label += std::string(" ") + option.placeholder;
            }
            addEntry(out, label, option.help);
        }
    }
    out += "The window keeps these keys for itself (the demo never sees them):\n";
    for (const WindowKey& k : WINDOW_KEYS) {
        addEntry(out, k.key, k.help);
    }
    out += "A recording played in the window (--replay) is viewed with these keys, and\n"
           "a bar under the picture shows the frame, the time, the speed, the checks\n"
           "and where the run diverges:\n";
    // These rows come from the viewer's own key list in common, so the help follows changes made
    // there.
    for (const common::ViewerKeyRow& k : common::VIEWER_KEYS) {
        addEntry(out, k.name, k.help);
    }
    return out;
}

}  // namespace

// The text is built on the first call and kept in a static, so the returned pointer stays valid
// after the function returns and later calls give the same one.
const char* usageText() {
    static const std::string text = makeUsage();
    return text.c_str();
}

#ifndef SOFTBODY_VERSION
#error "SOFTBODY_VERSION is the project's version"
#endif

// Naming the arithmetic lets two builds of the same version be told apart when they compute
// Extended differently.
std::string versionText() {
    return std::string("softbody ") + SOFTBODY_VERSION + " (extended arithmetic: " + EXTENDED_ARITHMETIC + ")";
}

}  // namespace app
