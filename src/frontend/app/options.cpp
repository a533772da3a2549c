#include "frontend/app/options.h"

#include <algorithm>
#include <filesystem>

#include "util/extended.h"

#include "frontend/headless/script.h"

namespace app {

namespace {

std::string absoluteFrom(const std::string& base, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        p = std::filesystem::path(base) / p;
    }
    return p.lexically_normal().string();
}

struct Parser {
    int argc;
    const char* const* argv;
    int next = 1;
    std::string& message;

    // The value of an option: the text after '=' in --name=value, or the
    // next argument.
    bool value(const std::string& name, const std::string& inlineValue, bool hasInline, std::string& out) {
        if (hasInline) {
            out = inlineValue;
            return true;
        }
        if (next >= argc) {
            message = "softbody: " + name + " needs a value (try --help)";
            return false;
        }
        out = argv[next++];
        return true;
    }

    bool number(const std::string& name, const std::string& text, uint64_t lo, uint64_t hi, uint32_t& out) {
        uint64_t v = 0;
        if (!headless::parseUnsigned(text, hi, v) || v < lo) {
            message = "softbody: " + name + " '" + text + "': expected a whole number from " + std::to_string(lo) +
                      " to " + std::to_string(hi);
            return false;
        }
        out = static_cast<uint32_t>(v);
        return true;
    }

    // A path option: its value, not empty, taken from the starting
    // directory.  what names the thing it needs ("a file").
    bool path(const std::string& name, const std::string& inlineValue, bool hasInline, const char* what,
              const std::string& base, std::string& out) {
        std::string v;
        if (!value(name, inlineValue, hasInline, v)) {
            return false;
        }
        if (v.empty()) {
            message = "softbody: " + name + " needs " + what;
            return false;
        }
        out = absoluteFrom(base, v);
        return true;
    }

    bool frameFile(const std::string& name, const std::string& text, const std::string& base,
                   std::vector<FrameFile>& list) {
        const size_t colon = text.find(':');
        FrameFile f;
        uint64_t v = 0;
        if (colon == std::string::npos || colon + 1 >= text.size() ||
            !headless::parseUnsigned(text.substr(0, colon), UINT32_MAX, v)) {
            message = "softbody: " + name + " '" + text + "': expected N:FILE, N a frame number from 0";
            return false;
        }
        f.frame = static_cast<uint32_t>(v);
        f.path = absoluteFrom(base, text.substr(colon + 1));
        list.push_back(f);
        return true;
    }
};

}  // namespace

ParseResult parseOptions(int argc, const char* const* argv, const std::string& defaultDataDir,
                         AppOptions& options, std::string& message) {
    AppOptions o;
    std::error_code ec;
    o.startDir = std::filesystem::current_path(ec).string();
    if (ec) {
        message = "softbody: cannot tell the current directory: " + ec.message();
        return ParseResult::Error;
    }
    o.dataDir = defaultDataDir;
    Parser p{argc, argv, 1, message};
    bool wantHelp = false;
    bool wantVersion = false;
    std::vector<std::string> seen;      // options given, for the one-time ones
    std::string windowOnly;             // the first window option given
    while (p.next < argc) {
        const std::string arg = argv[p.next++];
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        auto flag = [&](bool& target) {
            if (hasInline) {
                message = "softbody: " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Only --screenshot and --dump may be given more than once; a
        // second value for anything else would silently win over the first.
        const bool repeatable = name == "--screenshot" || name == "--dump";
        if (!repeatable && name.rfind("-", 0) == 0) {
            const std::string key = name == "-h" ? "--help" : name == "-V" ? "--version" : name;
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                message = "softbody: " + name + " given twice";
                return ParseResult::Error;
            }
            seen.push_back(key);
        }
        if (windowOnly.empty() && (name == "--scale" || name == "--aspect" || name == "--fullscreen")) {
            windowOnly = name;
        }
        std::string v;
        bool ok = true;
        if (name == "--help" || name == "-h") {
            ok = flag(wantHelp);
        } else if (name == "--version" || name == "-V") {
            ok = flag(wantVersion);
        } else if (name == "--headless") {
            ok = flag(o.headless);
        } else if (name == "--aspect") {
            ok = flag(o.aspect);
        } else if (name == "--fullscreen") {
            ok = flag(o.fullscreen);
        } else if (name == "--data") {
            ok = p.path(name, inlineValue, hasInline, "a directory", o.startDir, o.dataDir);
            o.dataGiven = true;
        } else if (name == "--frames") {
            ok = p.value(name, inlineValue, hasInline, v) && p.number(name, v, 0, UINT32_MAX, o.frames);
            o.framesGiven = true;
        } else if (name == "--fps") {
            ok = p.value(name, inlineValue, hasInline, v) && p.number(name, v, 0, MAX_FPS, o.fps);
        } else if (name == "--start-ticks") {
            ok = p.value(name, inlineValue, hasInline, v) && p.number(name, v, 0, UINT32_MAX, o.startTicks);
            o.startTicksGiven = true;
        } else if (name == "--input") {
            ok = p.path(name, inlineValue, hasInline, "a file", o.startDir, o.inputPath);
        } else if (name == "--screenshot") {
            ok = p.value(name, inlineValue, hasInline, v) && p.frameFile(name, v, o.startDir, o.screenshots);
        } else if (name == "--dump") {
            ok = p.value(name, inlineValue, hasInline, v) && p.frameFile(name, v, o.startDir, o.dumps);
        } else if (name == "--record") {
            ok = p.path(name, inlineValue, hasInline, "a file", o.startDir, o.recordPath);
        } else if (name == "--gif") {
            ok = p.path(name, inlineValue, hasInline, "a file", o.startDir, o.gifPath);
        } else if (name == "--scale") {
            ok = p.value(name, inlineValue, hasInline, v) && p.number(name, v, 1, MAX_SCALE, o.scale);
        } else {
            message = "softbody: unknown option '" + arg + "' (try --help)";
            ok = false;
        }
        if (!ok) {
            return ParseResult::Error;
        }
    }
    if (wantHelp) {
        return ParseResult::Help;
    }
    if (wantVersion) {
        return ParseResult::Version;
    }
    if (o.headless && !windowOnly.empty()) {
        message = "softbody: " + windowOnly + " is for the window; --headless has none";
        return ParseResult::Error;
    }
    if (o.headless && o.fps == 0) {
        message = "softbody: --fps 0 (unpaced) needs the window; headless runs need 1 to " + std::to_string(MAX_FPS);
        return ParseResult::Error;
    }
    if (o.headless && !o.framesGiven) {
        o.frames = HEADLESS_DEFAULT_FRAMES;
        o.framesGiven = true;
    }
    if (o.framesGiven) {
        for (const auto* list : {&o.screenshots, &o.dumps}) {
            for (const FrameFile& f : *list) {
                if (f.frame >= o.frames) {
                    const char* which = list == &o.screenshots ? "--screenshot" : "--dump";
                    message = std::string("softbody: ") + which + " " + std::to_string(f.frame) + ":" + f.path +
                              ": the run has " + std::to_string(o.frames) + " frames (0 to " +
                              (o.frames == 0 ? std::string("none") : std::to_string(o.frames - 1)) + ")";
                    return ParseResult::Error;
                }
            }
        }
    }
    options = o;
    return ParseResult::Run;
}

const char* usageText() {
    return "Usage: softbody [options]\n"
           "The soft-body demo: a springy cube and a flag on a pole.  Mouse motion pushes\n"
           "the cube; Up and Down move the camera back and forward, keypad + and - raise\n"
           "and lower it; Esc ends the run.\n"
           "\n"
           "  --help, -h           this text\n"
           "  --version, -V        the version and the arithmetic it was built with\n"
           "  --data DIR           read the demo's files from DIR; without it: $SOFTBODY_DATA, else the\n"
           "                       current folder if it holds them, else the installed share/softbody\n"
           "                       (the source tree's data/ for a program run from its build tree)\n"
           "  --headless           no window: run on a virtual clock (for tests and recordings)\n"
           "  --frames N           press Esc after the N-th frame (headless default: 700)\n"
           "  --fps N              frames per second (default 70; 0: unpaced, window only)\n"
           "  --start-ticks N      BIOS tick count at start; seeds the random generator\n"
           "                       (headless default 0, window default: ticks since midnight)\n"
           "  --input FILE         scripted input, one event a line:\n"
           "                         FRAME key NAME down|up    NAME: esc up down left right\n"
           "                           kp_plus kp_minus space enter a-z 0xNN grey_up grey_down\n"
           "                           grey_left grey_right grey_home grey_end grey_pgup\n"
           "                           grey_pgdn grey_insert grey_delete grey_enter grey_slash\n"
           "                           grey_ctrl grey_alt\n"
           "                         FRAME mouse DX DY         mickeys, DY grows downward\n"
           "                         FRAME buttons MASK        bit 0 left, 1 right, 2 middle\n"
           "                       key names in any case; blank lines and # comments are skipped;\n"
           "                       frames count from 0\n"
           "  --screenshot N:FILE  PNG of frame N as presented (repeatable)\n"
           "  --dump N:FILE        every point's state and the camera after frame N (repeatable):\n"
           "                         one line a point: SLOT INDEX X Y Z VX VY VZ SCREENX SCREENY\n"
           "                         (the six floats in C hexadecimal, %a), then: camera X Y Z\n"
           "  --record FILE        the session's input as an input script (first line: start-ticks N);\n"
           "                       --headless --input FILE replays it bit for bit\n"
           "  --gif FILE           the run as an animated GIF, about 40 frames a second (a frame\n"
           "                       shown less than 2/100 s is left out: browsers stretch such delays)\n"
           "Window only:\n"
           "  --scale N            whole-number window scale (default: largest that fits, up to 4)\n"
           "  --aspect             4:3 as on a VGA monitor (pixels 1.2 times as tall as wide)\n"
           "  --fullscreen         start in fullscreen; Alt+Enter toggles it while running\n"
           "  F12 saves a screenshot (softbody-NNNN.png) into the starting directory.\n";
}

#ifndef SOFTBODY_VERSION
#error "SOFTBODY_VERSION is the project's version"
#endif

std::string versionText() {
    return std::string("softbody ") + SOFTBODY_VERSION + " (extended arithmetic: " + EXTENDED_ARITHMETIC + ")";
}

}  // namespace app
