#include "frontend/app/run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "driver/demo.h"
#include "frontend/common/capture.h"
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
    if (!o.videoPath.empty()) {
        outputs.push_back({"--video " + o.videoPath, o.videoPath});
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

// --video: its format from the extension and its settings, refused in one
// line when the format is unknown or not built, or takes none of them.
bool prepareCapture(const AppOptions& o, session::Config& config) {
    if (o.videoPath.empty()) {
        return true;
    }
    std::string error;
    common::CaptureSettings settings;
    if (!common::captureFormatOf(o.videoPath, settings.format, error)) {
        std::fprintf(stderr, "softbody: --video %s\n", error.c_str());
        return false;
    }
    settings.scale = o.scale != 0 ? o.scale : 1;
    settings.aspect = o.aspect;
    settings.lossless = o.videoLossless;
    settings.fps = o.fps != 0 ? o.fps : session::FRAMES_PER_SECOND;
    error = common::captureSettingsFault(o.videoPath, settings);
    if (!error.empty()) {
        std::fprintf(stderr, "softbody: --video %s\n", error.c_str());
        return false;
    }
    if (settings.format == common::CaptureFormat::Gif) {
        if (!o.gifPath.empty()) {
            std::fprintf(stderr, "softbody: --video %s and --gif %s both ask for a GIF; give one\n",
                         o.videoPath.c_str(), o.gifPath.c_str());
            return false;
        }
        config.gifPath = o.videoPath;
        config.gifIsCapture = true;
        return true;
    }
    config.videoPath = o.videoPath;
    config.video = settings;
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
    // A capture that --to ends ends the run there unless --frames says
    // otherwise; a --to past the run's end is refused.
    if (o.toGiven) {
        config.captureTo = o.to;
        if (!o.framesGiven && !o.replayPath.empty()) {
            if (recording.ended && o.to > recording.end) {
                std::fprintf(stderr, "softbody: --to %u: %s ends at frame %u\n", o.to, o.replayPath.c_str(),
                             recording.end);
                return false;
            }
            config.escAfterGiven = true;
            config.escAfter = o.to;
            // The recording goes on past --to on purpose: its later events
            // are not worth a word.
            config.inputName.clear();
        } else if (config.escAfterGiven && o.to > config.escAfter) {
            std::fprintf(stderr, "softbody: --to %u: the run has %u frames\n", o.to, config.escAfter);
            return false;
        }
    }
    if (!prepareCapture(o, config)) {
        return false;
    }
    config.gifFrom = o.from;
    config.programVersion = std::string("softbody ") + SOFTBODY_VERSION;
    for (const FrameFile& f : o.screenshots) {
        config.screenshots.push_back({f.frame, f.path});
    }
    config.screenshotScale = o.screenshotScale != 0 ? o.screenshotScale : 1;
    config.screenshotAspect = o.aspect;
    for (const FrameFile& f : o.dumps) {
        config.dumps.push_back({f.frame, f.path});
    }
    if (!config.gifIsCapture) {
        config.gifPath = o.gifPath;
    }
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

// A capture rendered headless tells how it goes on standard error, when
// that is a terminal: frames done and of how many, the rate, the time
// left, one line rewritten at most five times a second and cleared at the
// end.  Anything else (a file, a pipe) gets no such line.
struct Progress {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point shown;
    uint32_t total = 0;  // 0: not known
    bool printed = false;
};

Progress progress;

void showProgress(session::Session& s) {
    const auto now = std::chrono::steady_clock::now();
    if (now - progress.shown < std::chrono::milliseconds(200)) {
        return;
    }
    progress.shown = now;
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    const double rate = seconds > 0 ? s.frame / seconds : 0;
    std::string line = "softbody: frame " + std::to_string(s.frame);
    if (progress.total != 0) {
        line += "/" + std::to_string(progress.total);
    }
    line += ", " + std::to_string(static_cast<uint64_t>(rate)) + " frames a second";
    if (progress.total > s.frame && rate > 0) {
        const auto left = static_cast<uint64_t>((progress.total - s.frame) / rate + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, ", %llu:%02llu left", static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
        line += text;
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    progress.printed = true;
}

void clearProgress() {
    if (progress.printed) {
        std::fprintf(stderr, "\r\033[K");
        progress.printed = false;
    }
}

int runHeadless(const AppOptions& o, session::Config config) {
    common::catchStopSignals(true);
    session::Host host = session::HEADLESS_HOST;
    if (!o.videoPath.empty() && ::isatty(STDERR_FILENO) == 1) {
        progress = Progress{};
        progress.start = std::chrono::steady_clock::now();
        progress.shown = progress.start;
        progress.total = config.escAfterGiven ? config.escAfter : 0;
        host.endFrame = showProgress;
        host.beforeShutdown = clearProgress;
    }
    if (!enterRun(o, current, std::move(config), host)) {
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
    window.screenshotScale = o.screenshotScale != 0 ? o.screenshotScale : 1;
    window.fullscreen = o.fullscreen;
    window.screenshotDir = o.startDir;
    window.viewerBar = !o.replayPath.empty();
    // The window keeps its session's recording (Alt+Left goes back through
    // it) and views a replay to its end, a divergence marked on its bar.
    config.keepRecording = true;
    config.stopAtDivergence = false;
    // Alt+F12's and Shift+F12's captures: the --capture-format at the
    // scale --scale gives (1 unless told) and --aspect; a GIF as always.
    common::CaptureSettings captures;
    common::captureFormatNamed(o.captureFormat, captures.format);
    if (captures.format != common::CaptureFormat::Gif) {
        captures.scale = o.scale != 0 ? o.scale : 1;
        captures.aspect = o.aspect;
        captures.lossless = o.videoLossless && captures.format == common::CaptureFormat::Mp4;
    }
    captures.fps = o.fps != 0 ? o.fps : session::FRAMES_PER_SECOND;
    std::string error = common::captureSettingsFault("--capture-format " + o.captureFormat, captures);
    if (!error.empty()) {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
        return 2;
    }
    setWindowCaptures(captures);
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
