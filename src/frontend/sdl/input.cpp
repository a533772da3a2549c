// SDL events into the emulated keyboard controller and mouse driver, and
// the keys the window keeps for itself.
//
// Host keys (none reaches the program, make or break):
//   F12           a numbered PNG screenshot
//   Alt+F12       a request to start or stop a GIF recording
//   Alt+Enter     fullscreen on and off
//   Ctrl+F10      the mouse released, or captured again
//   Ctrl+F5       a request to start the program over
//   Pause         the run paused, and going on again
//
// The mouse, once the run has asked for it (captureMouse), is captured:
// relative motion, the pointer hidden and held.  Ctrl+F10 or the window
// losing focus releases it; motion and buttons then stay with the desktop,
// and a click in the window captures it again (that click is not a press
// the program sees).
//
// A key pressed and let go between two frames would reach the program as a
// make and a break delivered together, and its key table would never show
// the key down.  So a break waits until at least one whole frame has run
// with the key down: a make taken in the first pump after a frame ended
// (the run loop's own, before the frame starts) lets its break go at the end
// of that frame; a make taken later, from a polling loop inside a frame,
// at the end of the next one.
#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/common/finish.h"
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
    bool held[SDL_NUM_SCANCODES] = {};       // keys whose make the program has, their break not yet sent
    bool swallowed[SDL_NUM_SCANCODES] = {};  // presses the host kept for itself, their releases too
    bool breakDue[SDL_NUM_SCANCODES] = {};   // let go, the break waiting for a frame to end
    uint64_t releaseAt[SDL_NUM_SCANCODES] = {};  // frames ended from which the key's break may go
    std::vector<SDL_Scancode> dueInOrder;        // the keys with breakDue, in the order let go
    uint64_t framesEnded = 0;
    uint32_t pumpsSinceFrame = 0;
    uint16_t buttons = 0;
    uint16_t swallowedButtons = 0;  // presses kept by the host (the capturing click), their releases too
    bool wantCapture = false;       // the run asked for the mouse (captureMouse)
    bool captured = false;          // relative mode on
    bool capturedBeforePause = false;
    bool paused = false;
    bool recording = false;
    bool restartAsked = false;
    bool recordingToggleAsked = false;
    bool quit = false;
    std::string title;  // as last set on the window
};

InputState input;

void send(const ScanBytes& b) {
    for (int i = 0; i < b.count; ++i) {
        pc::raiseKeyboardByte(b.bytes[i]);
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

enum class HostKey { None, Screenshot, RecordingToggle, Fullscreen, MouseToggle, Restart, Pause };

HostKey hostKey(SDL_Scancode sc, uint16_t mod) {
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    switch (sc) {
    case SDL_SCANCODE_F12: return alt ? HostKey::RecordingToggle : HostKey::Screenshot;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return alt ? HostKey::Fullscreen : HostKey::None;
    case SDL_SCANCODE_F10: return ctrl ? HostKey::MouseToggle : HostKey::None;
    case SDL_SCANCODE_F5: return ctrl ? HostKey::Restart : HostKey::None;
    // The program never acts on Pause (its six bytes only flick the Ctrl
    // and Num Lock entries of the key table on and off again), so the
    // window takes it.
    case SDL_SCANCODE_PAUSE: return HostKey::Pause;
    default: return HostKey::None;
    }
}

void hostAction(HostKey key) {
    switch (key) {
    case HostKey::Screenshot: saveNumberedScreenshot(); break;
    case HostKey::RecordingToggle: input.recordingToggleAsked = true; break;
    case HostKey::Fullscreen: toggleFullscreen(); break;
    case HostKey::MouseToggle:
        if (input.wantCapture && !input.paused) {
            setCaptured(!input.captured);
        }
        break;
    case HostKey::Restart:
        input.restartAsked = true;
        // The request is taken when the run goes on.
        setPaused(false);
        break;
    case HostKey::Pause: setPaused(!input.paused); break;
    case HostKey::None: break;
    }
}

void keyDown(const SDL_KeyboardEvent& e) {
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) {
        return;
    }
    const bool firstPress = e.repeat == 0;
    const HostKey host = hostKey(sc, e.keysym.mod);
    if (host != HostKey::None) {
        if (firstPress) {
            hostAction(host);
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
    if (firstPress) {
        if (input.breakDue[sc]) {
            // Pressed again before its break went: the key simply stays down.
            input.breakDue[sc] = false;
            std::erase(input.dueInOrder, sc);
        }
        input.releaseAt[sc] = input.framesEnded + (input.pumpsSinceFrame == 0 ? 1 : 2);
    }
    // A repeat is the make code again, as the keyboard's typematic sends it.
    send(keyBytes(sc, true));
    input.held[sc] = true;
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
    if (input.held[sc] && input.framesEnded < input.releaseAt[sc]) {
        input.breakDue[sc] = true;
        input.dueInOrder.push_back(sc);
        return;
    }
    send(keyBytes(sc, false));
    input.held[sc] = false;
}

// Leaving the window: the keys held now will never be seen released, so
// release them (a break still waiting goes now), and the buttons and the
// mouse.
void releaseEverything() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (input.held[sc]) {
            send(keyBytes(static_cast<SDL_Scancode>(sc), false));
            input.held[sc] = false;
        }
        input.breakDue[sc] = false;
        input.swallowed[sc] = false;
    }
    input.dueInOrder.clear();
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
    if (input.paused || mouseReleasedByUser()) {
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
        if (!input.paused && !mouseReleasedByUser() && (e.motion.xrel != 0 || e.motion.yrel != 0)) {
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
    ++input.framesEnded;
    input.pumpsSinceFrame = 0;
    // In the order let go.
    size_t kept = 0;
    for (const SDL_Scancode sc : input.dueInOrder) {
        if (input.framesEnded >= input.releaseAt[sc]) {
            send(keyBytes(sc, false));
            input.breakDue[sc] = false;
            input.held[sc] = false;
        } else {
            input.dueInOrder[kept++] = sc;
        }
    }
    input.dueInOrder.resize(kept);
}

void refreshTitle() {
    SDL_Window* w = window();
    if (w == nullptr) {
        return;
    }
    std::string title = programName();
    if (input.recording) {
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
    ++input.pumpsSinceFrame;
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

bool takeRecordingToggle() {
    const bool asked = input.recordingToggleAsked;
    input.recordingToggleAsked = false;
    return asked;
}

void setRecording(bool on) {
    input.recording = on;
    detail::refreshTitle();
}

}  // namespace sdlfront
