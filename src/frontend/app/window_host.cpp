#include "frontend/app/window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "frontend/common/gif_recorder.h"
#include "frontend/session/clip.h"
#include "frontend/session/playback.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace app {

namespace {

// The mouse is captured once the program has started the first time; a
// restart leaves it as the user has it.
bool mouseAsked = false;

common::CaptureSettings captures;

// The part of a display slot a clip being saved may take: a quarter of it.
constexpr auto CLIP_TURN = std::chrono::microseconds(3500);

void say(const session::Session& s, const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", s.config.programName.c_str(), line.c_str());
}

void startClip(session::Session& s, const session::Timeline& t, session::Clip& clip) {
    const common::CaptureSettings& settings = captures;
    const std::string path = sdlfront::nextRecordingPath(common::captureExtension(settings.format));
    std::string error;
    if (!session::startClip(clip, s, t, session::CLIP_FRAMES, path, settings, error)) {
        say(s, "no clip saved: " + error);
        return;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", (clip.end - clip.first) / double(session::FRAMES_PER_SECOND));
    say(s, "saving the last " + std::string(seconds) + " s (frames " + std::to_string(clip.first) + " to " +
               std::to_string(clip.end - 1) + ") into " + path);
}

void endClip(session::Session& s, session::Clip& clip) {
    const std::string path = clip.capture->path();
    std::string error;
    if (session::finishClip(clip, s, error)) {
        say(s, "saved " + path);
    } else {
        say(s, error);
    }
}

void powerOn(uint32_t startTicks) {
    pc::resetMachine();
    sdlfront::startClock(startTicks);
}

void programStarted(session::Session& s) {
    if (!mouseAsked) {
        sdlfront::captureMouse(true);
        mouseAsked = true;
    }
    sdlfront::startPacing(s.config.fps);
    sdlfront::setRecording(common::gifRecording());
}

// The events are pumped before the step (runInWindow); the frame's clock
// is the real one.
void beginFrame(session::Session&) { sdlfront::updateClock(); }

void beforeShutdown() {
    sdlfront::captureMouse(false);
    mouseAsked = false;
    sdlfront::updateClock();
}

// What the window knows of a replay being viewed.
struct Viewer {
    bool on = false;
    uint32_t end = 0;
    session::Playback play;
    sdlfront::ViewerBar bar;
};

uint32_t clampedFrame(int64_t frame, uint32_t end) {
    return static_cast<uint32_t>(std::clamp<int64_t>(frame, 0, end));
}

// A viewer's key: false when it asks to end the run.
bool actOn(common::ViewerAction action, session::Session& s, session::Timeline& t, Viewer& v) {
    using common::ViewerAction;
    const int64_t now = s.frame;
    const int64_t second = session::FRAMES_PER_SECOND;
    switch (action) {
    case ViewerAction::PlayPause: v.play.paused = !v.play.paused; break;
    case ViewerAction::StepForward:
        v.play.paused = true;
        session::seek(s, t, clampedFrame(now + 1, v.end));
        break;
    case ViewerAction::StepBack:
        v.play.paused = true;
        session::seek(s, t, clampedFrame(now - 1, v.end));
        break;
    case ViewerAction::SeekBack: session::seek(s, t, clampedFrame(now - second, v.end)); break;
    case ViewerAction::SeekForward: session::seek(s, t, clampedFrame(now + second, v.end)); break;
    case ViewerAction::Start: session::seek(s, t, 0); break;
    case ViewerAction::End: session::seek(s, t, v.end); break;
    case ViewerAction::Slower: v.play.speedLog2 = std::max(v.play.speedLog2 - 1, session::MIN_SPEED_LOG2); break;
    case ViewerAction::Faster: v.play.speedLog2 = std::min(v.play.speedLog2 + 1, session::MAX_SPEED_LOG2); break;
    case ViewerAction::TakeOver:
        // From this very frame the input is the user's: what the timeline
        // held past it belongs to the replay, not to the run now.
        session::takeOver(s);
        session::forgetAfter(t, s.frame);
        sdlfront::setViewing(false);
        v.play = session::Playback{};
        v.bar.live = true;
        break;
    case ViewerAction::Quit: return false;
    case ViewerAction::None: break;
    }
    return true;
}

void showBar(const session::Session& s, Viewer& v) {
    v.bar.frame = s.frame;
    v.bar.end = std::max(v.end, s.frame);
    v.bar.paused = v.play.paused;
    v.bar.speedLog2 = v.play.speedLog2;
    v.bar.diverged = s.diverged;
    v.bar.divergedAt = s.divergedAt;
    sdlfront::showViewerBar(v.bar);
}

}  // namespace

const session::Host WINDOW_HOST = [] {
    session::Host h;
    h.powerOn = powerOn;
    h.defaultStartTicks = sdlfront::ticksSinceMidnight;
    h.programStarted = programStarted;
    h.beginFrame = beginFrame;
    h.quitRequested = sdlfront::quitRequested;
    h.gifChanged = sdlfront::setRecording;
    h.captureChanged = sdlfront::setCapturing;
    h.beforeShutdown = beforeShutdown;
    return h;
}();

void setWindowCaptures(const common::CaptureSettings& settings) { captures = settings; }

int runInWindow(session::Session& s) {
    session::start(s);
    session::Clip clip;
    if (s.capture != nullptr) {
        sdlfront::setCapturing(true);
    }
    session::Timeline timeline;
    session::noteFrame(s, timeline);
    Viewer viewer;
    if (!s.config.replayName.empty()) {
        // The whole recording once, to know its end and its divergence.
        viewer.on = true;
        for (const headless::RecordingCheck& c : s.config.checks) {
            viewer.bar.checks.push_back(c.frame);
        }
        viewer.end = session::survey(s, timeline);
        sdlfront::setViewing(true);
        showBar(s, viewer);
    }
    for (;;) {
        sdlfront::hostPoll();
        if (sdlfront::takeRestartRequest()) {
            // A reboot: a new run, which a viewer no longer plays.
            session::restart(s);
            timeline = session::Timeline{};
            session::noteFrame(s, timeline);
            if (viewer.on && !viewer.bar.live) {
                actOn(common::ViewerAction::TakeOver, s, timeline, viewer);
            }
        }
        if (sdlfront::takeRecordingToggle()) {
            if (captures.format == common::CaptureFormat::Gif) {
                session::toggleGif(s, sdlfront::nextRecordingPath("gif"));
            } else if (s.capture != nullptr) {
                session::toggleCapture(s, s.capture->path(), captures);
            } else {
                session::toggleCapture(s, sdlfront::nextRecordingPath(common::captureExtension(captures.format)),
                                       captures);
            }
        }
        if (sdlfront::takeClipRequest()) {
            if (session::clipActive(clip)) {
                say(s, "a clip is being saved already: " + clip.capture->path());
            } else {
                startClip(s, timeline, clip);
            }
        }
        // Alt+Left: a second back for each press, the run going on live
        // from there (a replay's viewer goes back the same way).
        if (const uint32_t rewinds = sdlfront::takeRewindRequests(); rewinds != 0) {
            const int64_t to = static_cast<int64_t>(s.frame) - static_cast<int64_t>(rewinds) * session::FRAMES_PER_SECOND;
            session::seek(s, timeline, static_cast<uint32_t>(std::max<int64_t>(to, 0)));
        }
        bool going = true;
        common::ViewerAction action = common::ViewerAction::None;
        while (going && sdlfront::takeViewerAction(action)) {
            going = actOn(action, s, timeline, viewer);
        }
        if (!going || (sdlfront::quitRequested() && viewer.play.paused)) {
            break;
        }
        const bool viewing = sdlfront::viewing();
        const uint32_t frames = viewing ? session::framesThisSlot(viewer.play) : 1;
        bool ended = false;
        for (uint32_t i = 0; i < frames; ++i) {
            // A viewed replay stops at its end, paused, rather than run
            // into the recording's own Esc.
            if (viewing && s.frame >= viewer.end) {
                viewer.play.paused = true;
                break;
            }
            if (!session::step(s)) {
                ended = true;
                break;
            }
            session::noteFrame(s, timeline);
        }
        if (ended) {
            break;
        }
        if (viewer.on) {
            showBar(s, viewer);
        }
        sdlfront::present();
        if (session::clipActive(clip)) {
            session::continueClip(clip, s, CLIP_TURN);
            if (session::clipReady(clip)) {
                endClip(s, clip);
            }
        }
        sdlfront::waitForNextFrame();
    }
    if (session::clipActive(clip)) {
        endClip(s, clip);  // the rest rendered now: the run is over
    }
    return session::finish(s);
}

}  // namespace app
