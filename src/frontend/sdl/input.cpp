// SDL events into the emulated keyboard controller and mouse driver, and
// the keys the window keeps for itself.
//
// Keys go through the PC key table (keymap.h, frontend/common/pc_keys.h);
// the host keys of frontend/common/host_keys.h (F12, Alt+F12, Alt+Enter,
// Ctrl+F10, Ctrl+F5, Pause) act here and none reaches the program, make or
// break.  Alt+F12, Shift+F12 and Ctrl+F5 are requests the run takes
// (takeRecordingToggle, takeClipRequest, takeRestartRequest).
//
// The mouse, once the run has asked for it (captureMouse), is captured:
// relative motion, the pointer hidden and held.  Ctrl+F10 or the window
// losing focus releases it; motion and buttons then stay with the desktop,
// and a click in the window captures it again (that click is not a press
// the program sees).
//
// A key pressed and let go between two frames keeps its break until a whole
// frame has run with the key down (frontend/common/tap_rule.h): the run
// loop's own pump comes before the frame starts, the pumps of a polling
// loop inside a frame after.
#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/common/finish.h"
#include "frontend/common/host_keys.h"
#include "frontend/common/tap_rule.h"
#include "frontend/sdl/front_detail.h"
#include "frontend/sdl/keymap.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

// How long a paused window sleeps on the event queue before it looks for a
// stop signal again.
constexpr int PAUSED_WAIT_MS = 100;

struct InputState {
    common::TapRule keys;                    // the PC keys' makes and breaks
    std::vector<common::PcKey> breaks;       // those a frame's end lets go
    bool swallowed[SDL_NUM_SCANCODES] = {};  // presses the host kept for itself, their releases too
    uint16_t buttons = 0;
    uint16_t swallowedButtons = 0;  // presses kept by the host (the capturing click), their releases too
    bool wantCapture = false;       // the run asked for the mouse (captureMouse)
    bool captured = false;          // relative mode on
    bool capturedBeforePause = false;
    bool paused = false;
    bool recording = false;  // a GIF
    bool capturing = false;  // a capture of another format
    bool restartAsked = false;
    bool recordingToggleAsked = false;
    bool clipAsked = false;
    uint32_t rewindsAsked = 0;
    bool viewing = false;  // a replay plays: the viewer's keys, no program input
    std::vector<common::ViewerAction> viewerActions;
    bool quit = false;
    std::string title;  // as last set on the window
};

InputState input;

void send(common::PcKey key, bool down) {
    for (const uint8_t b : common::pcKeyBytes(key, down)) {
        pc::raiseKeyboardByte(b);
    }
}

void setCaptured(bool on) {
    input.captured = on;
    if (detail::window() != nullptr) {
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
    detail::refreshTitle();
}

// The user let the mouse go: motion and buttons are the desktop's.
bool mouseReleasedByUser() { return input.wantCapture && !input.captured; }

using common::HostAction;

HostAction hostKey(common::PcKey key, uint16_t mod) {
    const uint8_t modifiers = static_cast<uint8_t>(((mod & KMOD_ALT) != 0 ? common::HOST_ALT : 0) |
                                                   ((mod & KMOD_CTRL) != 0 ? common::HOST_CTRL : 0) |
                                                   ((mod & KMOD_SHIFT) != 0 ? common::HOST_SHIFT : 0));
    return common::hostAction(key, modifiers);
}

void hostAct(HostAction action) {
    switch (action) {
    case HostAction::Screenshot: saveNumberedScreenshot(); break;
    case HostAction::RecordingToggle: input.recordingToggleAsked = true; break;
    case HostAction::Fullscreen: toggleFullscreen(); break;
    case HostAction::MouseToggle:
        if (input.wantCapture && !input.paused) {
            setCaptured(!input.captured);
        }
        break;
    case HostAction::Restart:
        input.restartAsked = true;
        // The request is taken when the run goes on.
        setPaused(false);
        break;
    case HostAction::Pause: setPaused(!input.paused); break;
    case HostAction::Rewind: ++input.rewindsAsked; break;
    case HostAction::SaveClip: input.clipAsked = true; break;
    case HostAction::None:
    case HostAction::Count: break;
    }
}

void keyDown(const SDL_KeyboardEvent& e) {
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) {
        return;
    }
    const bool firstPress = e.repeat == 0;
    const common::PcKey key = pcKeyOf(sc);
    const HostAction host = hostKey(key, e.keysym.mod);
    if (host != HostAction::None) {
        if (firstPress || host == HostAction::Rewind) {
            hostAct(host);
        }
        input.swallowed[sc] = true;
        return;
    }
    if (input.viewing) {
        // The replay's keys; the program hears nothing until a take-over.
        const common::ViewerKeyRow* row = common::viewerKey(key);
        if (row != nullptr && (firstPress || row->repeats)) {
            input.viewerActions.push_back(row->action);
        }
        input.swallowed[sc] = true;
        return;
    }
    if (input.paused) {
        // Esc goes on with the run and reaches the program as it would
        // have (the demo ends with its statistics); any other key pressed
        // while paused is dropped, its release with it.  A repeat of a key
        // held since before the pause is dropped alone: its release must
        // still go out.
        if (sc != SDL_SCANCODE_ESCAPE || !firstPress) {
            if (firstPress) {
                input.swallowed[sc] = true;
            }
            return;
        }
        setPaused(false);
    }
    if (key == common::PcKey::None) {
        return;
    }
    // A repeat is the make code again, as the keyboard's typematic sends it.
    common::tapMake(input.keys, key, firstPress);
    send(key, true);
}

void keyUp(const SDL_KeyboardEvent& e) {
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) {
        return;
    }
    if (input.swallowed[sc]) {
        input.swallowed[sc] = false;
        return;
    }
    const common::PcKey key = pcKeyOf(sc);
    if (key != common::PcKey::None && common::tapRelease(input.keys, key)) {
        send(key, false);
    }
}

// Leaving the window: the keys held now will never be seen released, so
// release them (a break still waiting goes now), and the buttons and the
// mouse.
void releaseEverything() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const common::PcKey key = pcKeyOf(static_cast<SDL_Scancode>(sc));
        if (key != common::PcKey::None && common::tapLetGo(input.keys, key)) {
            send(key, false);
        }
        input.swallowed[sc] = false;
    }
    input.buttons = 0;
    input.swallowedButtons = 0;
    pc::setMouseButtons(0);
    input.capturedBeforePause = false;
    if (input.captured) {
        setCaptured(false);
    }
}

uint16_t buttonBit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

void buttonDown(uint8_t button) {
    const uint16_t bit = buttonBit(button);
    if (input.paused || input.viewing || mouseReleasedByUser()) {
        if (!input.paused) {
            setCaptured(true);  // the click that captures is the host's
        }
        input.swallowedButtons = static_cast<uint16_t>(input.swallowedButtons | bit);
        return;
    }
    input.buttons = static_cast<uint16_t>(input.buttons | bit);
    pc::setMouseButtons(input.buttons);
}

void buttonUp(uint8_t button) {
    const uint16_t bit = buttonBit(button);
    if ((input.swallowedButtons & bit) != 0) {
        input.swallowedButtons = static_cast<uint16_t>(input.swallowedButtons & ~bit);
        return;
    }
    // A button held since before the mouse went free is still let go.
    input.buttons = static_cast<uint16_t>(input.buttons & ~bit);
    pc::setMouseButtons(input.buttons);
}

void quit() {
    input.quit = true;
    // The run ends through the program's own shutdown, which may wait on
    // the clock: it must be running.
    setPaused(false);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quit();
        break;
    case SDL_KEYDOWN:
        keyDown(e.key);
        break;
    case SDL_KEYUP:
        keyUp(e.key);
        break;
    case SDL_MOUSEMOTION:
        if (!input.paused && !input.viewing && !mouseReleasedByUser() && (e.motion.xrel != 0 || e.motion.yrel != 0)) {
            pc::moveMouse(e.motion.xrel * MICKEYS_PER_PIXEL, e.motion.yrel * MICKEYS_PER_PIXEL);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        buttonDown(e.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        buttonUp(e.button.button);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            releaseEverything();
        }
        if (input.paused) {
            // No frames come to cover it: uncovered, resized or made
            // fullscreen, the window is drawn again here.
            detail::redraw();
        }
        break;
    default:
        break;
    }
}

}  // namespace

namespace detail {

void endOfFrame() {
    common::tapEndOfFrame(input.keys, input.breaks);
    for (const common::PcKey key : input.breaks) {
        send(key, false);
    }
}

void refreshTitle() {
    SDL_Window* w = window();
    if (w == nullptr) {
        return;
    }
    std::string title = programName();
    if (input.recording || input.capturing) {
        title += " — recording";
    }
    if (input.paused) {
        title += " — paused (Pause goes on)";
    } else if (input.wantCapture) {
        title += input.captured ? " — Ctrl+F10 releases the mouse" : " — click to capture the mouse";
    }
    if (title != input.title) {
        SDL_SetWindowTitle(w, title.c_str());
        detail::setX11Title(w, title);
        input.title = title;
    }
}

}  // namespace detail

void pumpEvents() {
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e) != 0) {
            handle(e);
        }
        if (!input.paused) {
            break;
        }
        // Paused: the caller, whatever loop it is in, waits here, asleep on
        // the queue, until a key, the window or a stop signal ends the pause.
        if (common::stopSignal() != 0) {
            setPaused(false);
            break;
        }
        if (SDL_WaitEventTimeout(&e, PAUSED_WAIT_MS) != 0) {
            handle(e);
        }
    }
    common::tapPumpEnded(input.keys);
}

void resetInput() {
    if (input.paused) {
        detail::holdClock(false);
    }
    input = InputState{};
}

bool quitRequested() { return input.quit; }

void requestQuit() { quit(); }

void captureMouse(bool on) {
    input.wantCapture = on;
    if (input.paused) {
        input.capturedBeforePause = on;
        detail::refreshTitle();
        return;
    }
    setCaptured(on);
}

bool mouseCaptured() { return input.captured; }

bool paused() { return input.paused; }

void setPaused(bool on) {
    if (on == input.paused) {
        return;
    }
    input.paused = on;
    if (on) {
        // The pointer is free while nothing runs; it is captured again when
        // the run goes on if it was before.
        input.capturedBeforePause = input.captured;
        if (input.captured) {
            setCaptured(false);
        }
    }
    detail::holdClock(on);
    if (!on) {
        if (input.capturedBeforePause && input.wantCapture) {
            setCaptured(true);
        }
        input.capturedBeforePause = false;
    }
    detail::refreshTitle();
}

bool takeRestartRequest() {
    const bool asked = input.restartAsked;
    input.restartAsked = false;
    return asked;
}

uint32_t takeRewindRequests() {
    const uint32_t asked = input.rewindsAsked;
    input.rewindsAsked = 0;
    return asked;
}

void setViewing(bool on) {
    input.viewing = on;
    input.viewerActions.clear();
}

bool viewing() { return input.viewing; }

bool takeViewerAction(common::ViewerAction& action) {
    if (input.viewerActions.empty()) {
        return false;
    }
    action = input.viewerActions.front();
    input.viewerActions.erase(input.viewerActions.begin());
    return true;
}

bool takeRecordingToggle() {
    const bool asked = input.recordingToggleAsked;
    input.recordingToggleAsked = false;
    return asked;
}

bool takeClipRequest() {
    const bool asked = input.clipAsked;
    input.clipAsked = false;
    return asked;
}

void setRecording(bool on) {
    input.recording = on;
    detail::refreshTitle();
}

void setCapturing(bool on) {
    input.capturing = on;
    detail::refreshTitle();
}

bool capturing() { return input.recording || input.capturing; }

}  // namespace sdlfront
