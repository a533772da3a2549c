#include "frontend/app/run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "driver/demo.h"
#include "frontend/common/finish.h"
#include "frontend/headless/script.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#ifndef SOFTBODY_NO_WINDOW
#include "frontend/app/window_host.h"
#include "frontend/host_either/host_either.h"
#include "frontend/sdl/sdl_front.h"
#endif
#include "util/safe_file.h"

namespace app {

#ifndef SOFTBODY_NO_WINDOW
bool& windowMode = host_either::hostInWindow;
#else
namespace {
bool noWindow = false;
}  // namespace
bool& windowMode = noWindow;
#endif

namespace {

// A file named on the command line: the option as the user gave it, and its path.
struct Named {
    std::string what;
    std::string path;
};

std::string refusal(const Named& out, const WriteTarget& t) {
    std::string line = "softbody: " + out.what + ": " + t.reason;
    if (t.error != 0) {
        line += std::string(": ") + std::strerror(t.error);
    }
    return line;
}

// The outputs can all be written, none is another's file or a file the run
// reads: false with the reason printed, before anything has run.  A file to
// be made needs its folder there, writable, and a name that fits in it; a
// file to be replaced must be one this user may write (checkWriteTarget).
bool checkOutputs(const AppOptions& o) {
    std::vector<Named> outputs;
    for (const FrameFile& f : o.screenshots) {
        outputs.push_back({"--screenshot " + std::to_string(f.frame) + ":" + f.path, f.path});
    }
    for (const FrameFile& f : o.dumps) {
        outputs.push_back({"--dump " + std::to_string(f.frame) + ":" + f.path, f.path});
    }
    if (!o.recordPath.empty()) {
        outputs.push_back({"--record " + o.recordPath, o.recordPath});
    }
    if (!o.gifPath.empty()) {
        outputs.push_back({"--gif " + o.gifPath, o.gifPath});
    }
    std::vector<Named> inputs;
    if (!o.inputPath.empty()) {
        inputs.push_back({"the --input script", o.inputPath});
    }
    for (const char* name : DEMO_FILES) {
        const std::string path = (std::filesystem::path(o.dataDir) / name).string();
        inputs.push_back({"the data file " + path, path});
    }
    // A regular file the process prints into is lost to a rename over it.
    inputs.push_back({"standard output", "/dev/stdout"});
    inputs.push_back({"standard error", "/dev/stderr"});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const WriteTarget t = checkWriteTarget(outputs[i].path);
        if (t.kind == TargetKind::Refused) {
            std::fprintf(stderr, "%s\n", refusal(outputs[i], t).c_str());
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (outputsCollide(outputs[j].path, outputs[i].path)) {
                std::fprintf(stderr, "softbody: %s and %s name the same file\n", outputs[j].what.c_str(),
                             outputs[i].what.c_str());
                return false;
            }
        }
        for (const Named& in : inputs) {
            if (outputReplacesInput(outputs[i].path, in.path)) {
                std::fprintf(stderr, "softbody: %s: that file is %s\n", outputs[i].what.c_str(), in.what.c_str());
                return false;
            }
        }
    }
    return true;
}

// Each data file a recording names is the one this run would read; false
// with the first that is not named.
bool sameDataAsRecorded(const AppOptions& o, const headless::RecordingInfo& recording) {
    for (const headless::RecordedData& d : recording.data) {
        uint64_t hash = 0;
        const std::string path = (std::filesystem::path(o.dataDir) / d.name).string();
        if (!session::fileHash(path, hash)) {
            std::fprintf(stderr, "%s: %s differs from the one recorded (it cannot be read from %s)\n",
                         o.replayPath.c_str(), d.name.c_str(), o.dataDir.c_str());
            return false;
        }
        if (hash != d.hash) {
            std::fprintf(stderr, "%s: %s differs from the one recorded (hash %s, recorded %s)\n",
                         o.replayPath.c_str(), d.name.c_str(), headless::hashText(hash).c_str(),
                         headless::hashText(d.hash).c_str());
            return false;
        }
    }
    return true;
}

// Checks that need nothing started, and the session's configuration from
// the options; false with the reason printed.
bool prepare(const AppOptions& o, session::Config& config) {
    std::string error;
    headless::RecordingInfo recording;
    const std::string& script = o.replayPath.empty() ? o.inputPath : o.replayPath;
    if (!script.empty() && !headless::loadScript(script, config.events, error, &recording)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return false;
    }
    config.inputName = script;
    const int64_t scriptTicks = recording.startTicks;
    // The command line's --start-ticks wins over a recording's own; but a
    // recording started at another tick is another run, which a replay
    // cannot verify, and an --input run is told so.
    if (o.startTicksGiven && scriptTicks >= 0 && static_cast<uint64_t>(scriptTicks) != o.startTicks) {
        if (!o.replayPath.empty()) {
            std::fprintf(stderr,
                         "softbody: %s was recorded from tick %lld; --start-ticks %u would make another run, which "
                         "its checks cannot verify (leave --start-ticks out)\n",
                         script.c_str(), static_cast<long long>(scriptTicks), o.startTicks);
            return false;
        }
        std::fprintf(stderr,
                     "softbody: %s was recorded from tick %lld; from tick %u (--start-ticks) it gives another run\n",
                     script.c_str(), static_cast<long long>(scriptTicks), o.startTicks);
    }
    config.startTicksKnown = o.startTicksGiven || scriptTicks >= 0;
    config.startTicks = o.startTicksGiven ? o.startTicks : scriptTicks >= 0 ? static_cast<uint32_t>(scriptTicks) : 0;
    config.fps = o.fps;
    config.escAfterGiven = o.framesGiven;
    config.escAfter = o.frames;
    if (!o.replayPath.empty()) {
        config.replayName = o.replayPath;
        config.checks = recording.checks;
        // A replay ends where the recording did, unless --frames says
        // otherwise (a headless one without an end: the usual length).
        if (!o.framesGiven && (recording.ended || o.headless)) {
            config.escAfterGiven = true;
            config.escAfter = recording.ended ? recording.end : HEADLESS_DEFAULT_FRAMES;
            if (!frameFilesWithin(o, config.escAfter, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
        }
    }
    config.gifFrom = o.from;
    config.programVersion = std::string("softbody ") + SOFTBODY_VERSION;
    for (const FrameFile& f : o.screenshots) {
        config.screenshots.push_back({f.frame, f.path});
    }
    for (const FrameFile& f : o.dumps) {
        config.dumps.push_back({f.frame, f.path});
    }
    config.gifPath = o.gifPath;
    config.recordPath = o.recordPath;
    config.stopPressesEsc = o.headless;
    std::error_code ec;
    if (!std::filesystem::is_directory(o.dataDir, ec)) {
        std::fprintf(stderr, "softbody: --data %s: not a directory\n", o.dataDir.c_str());
        return false;
    }
    if (!o.replayPath.empty() && !o.ignoreData && !sameDataAsRecorded(o, recording)) {
        return false;
    }
    return checkOutputs(o);
}

// The program's files are read from the data directory as its current
// directory, and the session opens its GIF.  False with the reason printed.
bool enterRun(const AppOptions& o, session::Session& s, session::Config config, const session::Host& host) {
    std::error_code ec;
    std::filesystem::current_path(o.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "softbody: --data %s: cannot change into it\n", o.dataDir.c_str());
        return false;
    }
    std::string error;
    if (!session::open(s, std::move(config), host, error)) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return false;
    }
    return true;
}

session::Session current;

int runHeadless(const AppOptions& o, session::Config config) {
    common::catchStopSignals(true);
    if (!enterRun(o, current, std::move(config), session::HEADLESS_HOST)) {
        return 2;
    }
    return session::run(current);
}

#ifdef SOFTBODY_NO_WINDOW
int runWindow(const AppOptions&, session::Config) {
    std::fprintf(stderr, "softbody: this build has no window; run it with --headless\n");
    return 2;
}
#else
int runWindow(const AppOptions& o, session::Config config) {
    sdlfront::WindowConfig window;
    window.scale = o.scale;
    window.aspect = o.aspect;
    window.fullscreen = o.fullscreen;
    window.screenshotDir = o.startDir;
    window.viewerBar = !o.replayPath.empty();
    // The window keeps its session's recording (Alt+Left goes back through
    // it) and views a replay to its end, a divergence marked on its bar.
    config.keepRecording = true;
    config.stopAtDivergence = false;
    std::string error;
    if (!sdlfront::open(window, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    windowMode = true;
    // After SDL has taken SIGINT and SIGTERM for its quit.
    common::catchStopSignals(false);
    if (!enterRun(o, current, std::move(config), WINDOW_HOST)) {
        sdlfront::close();
        windowMode = false;
        return 2;
    }
    const int status = runInWindow(current);
    sdlfront::close();
    windowMode = false;
    return status;
}
#endif

}  // namespace

int runDemo(const AppOptions& o) {
    session::Config config;
    if (!prepare(o, config)) {
        return 2;
    }
    windowMode = false;
    return o.headless ? runHeadless(o, std::move(config)) : runWindow(o, std::move(config));
}

}  // namespace app
