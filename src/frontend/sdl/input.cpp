// SDL events into the emulated keyboard controller and mouse driver.
#include <SDL.h>

#include "frontend/sdl/keymap.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

struct InputState {
    bool held[SDL_NUM_SCANCODES] = {};       // keys whose make code the program has seen last
    bool swallowed[SDL_NUM_SCANCODES] = {};  // presses the host kept for itself (F12, Alt+Enter)
    uint16_t buttons = 0;
    bool captured = false;
    bool quit = false;
};

InputState input;

void send(const ScanBytes& b) {
    for (int i = 0; i < b.count; ++i) {
        pc::raiseKeyboardByte(b.bytes[i]);
    }
}

void keyDown(const SDL_KeyboardEvent& e) {
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) {
        return;
    }
    if (sc == SDL_SCANCODE_F12) {
        if (e.repeat == 0) {
            saveNumberedScreenshot();
        }
        input.swallowed[sc] = true;
        return;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.keysym.mod & KMOD_ALT) != 0) {
        if (e.repeat == 0) {
            toggleFullscreen();
        }
        input.swallowed[sc] = true;
        return;
    }
    if (e.repeat != 0 && sc == SDL_SCANCODE_PAUSE) {
        return;  // Pause has no typematic repeat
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
    send(keyBytes(sc, false));
    input.held[sc] = false;
}

// Leaving the window: the keys held now will never be seen released, so
// release them, and the buttons.
void releaseEverything() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (input.held[sc]) {
            send(keyBytes(static_cast<SDL_Scancode>(sc), false));
            input.held[sc] = false;
        }
        input.swallowed[sc] = false;
    }
    input.buttons = 0;
    pc::setMouseButtons(0);
}

uint16_t buttonBit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

}  // namespace

void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            input.quit = true;
            break;
        case SDL_KEYDOWN:
            keyDown(e.key);
            break;
        case SDL_KEYUP:
            keyUp(e.key);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.xrel != 0 || e.motion.yrel != 0) {
                pc::moveMouse(e.motion.xrel * MICKEYS_PER_PIXEL, e.motion.yrel * MICKEYS_PER_PIXEL);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            input.buttons = static_cast<uint16_t>(input.buttons | buttonBit(e.button.button));
            pc::setMouseButtons(input.buttons);
            break;
        case SDL_MOUSEBUTTONUP:
            input.buttons = static_cast<uint16_t>(input.buttons & ~buttonBit(e.button.button));
            pc::setMouseButtons(input.buttons);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseEverything();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && input.captured) {
                SDL_SetRelativeMouseMode(SDL_TRUE);
            }
            break;
        default:
            break;
        }
    }
}

void resetInput() { input = InputState{}; }

bool quitRequested() { return input.quit; }

void requestQuit() { input.quit = true; }

void captureMouse(bool on) {
    input.captured = on;
    if (isOpen()) {
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
}

}  // namespace sdlfront
