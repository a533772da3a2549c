#include "frontend/sdl/keymap.h"

#include "input/scan_codes.h"

namespace sdlfront {

namespace {

constexpr uint8_t GREY = 0x80;  // flag in the table: E0h goes first

// SDL's letters are one run of scan codes (USB usages 4 to 29).
static_assert(SDL_SCANCODE_Z - SDL_SCANCODE_A == 25);

// Set-1 make codes by SDL scan code (USB usage), GREY added for E0h keys;
// 0 where the PC keyboard has no such key.  The codes input/scan_codes.h
// names are taken from it; the others only the window sends.
uint8_t makeCode(SDL_Scancode key) {
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return LETTER_KEYS[key - SDL_SCANCODE_A];
    }
    switch (key) {
    case SDL_SCANCODE_1: return 0x02;
    case SDL_SCANCODE_2: return 0x03;
    case SDL_SCANCODE_3: return 0x04;
    case SDL_SCANCODE_4: return 0x05;
    case SDL_SCANCODE_5: return 0x06;
    case SDL_SCANCODE_6: return 0x07;
    case SDL_SCANCODE_7: return 0x08;
    case SDL_SCANCODE_8: return 0x09;
    case SDL_SCANCODE_9: return 0x0A;
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_RETURN: return KEY_ENTER;
    case SDL_SCANCODE_ESCAPE: return KEY_ESC;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return KEY_SPACE;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return KEY_SLASH;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F1: return 0x3B;
    case SDL_SCANCODE_F2: return 0x3C;
    case SDL_SCANCODE_F3: return 0x3D;
    case SDL_SCANCODE_F4: return 0x3E;
    case SDL_SCANCODE_F5: return 0x3F;
    case SDL_SCANCODE_F6: return 0x40;
    case SDL_SCANCODE_F7: return 0x41;
    case SDL_SCANCODE_F8: return 0x42;
    case SDL_SCANCODE_F9: return 0x43;
    case SDL_SCANCODE_F10: return 0x44;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_INSERT: return GREY | KEY_INSERT;
    case SDL_SCANCODE_HOME: return GREY | KEY_HOME;
    case SDL_SCANCODE_PAGEUP: return GREY | KEY_PGUP;
    case SDL_SCANCODE_DELETE: return GREY | KEY_DELETE;
    case SDL_SCANCODE_END: return GREY | KEY_END;
    case SDL_SCANCODE_PAGEDOWN: return GREY | KEY_PGDN;
    case SDL_SCANCODE_RIGHT: return GREY | KEY_RIGHT;
    case SDL_SCANCODE_LEFT: return GREY | KEY_LEFT;
    case SDL_SCANCODE_DOWN: return GREY | KEY_DOWN;
    case SDL_SCANCODE_UP: return GREY | KEY_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_KP_DIVIDE: return GREY | KEY_SLASH;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return KEY_KP_MINUS;
    case SDL_SCANCODE_KP_PLUS: return KEY_KP_PLUS;
    case SDL_SCANCODE_KP_ENTER: return GREY | KEY_ENTER;
    case SDL_SCANCODE_KP_1: return KEY_END;
    case SDL_SCANCODE_KP_2: return KEY_DOWN;
    case SDL_SCANCODE_KP_3: return KEY_PGDN;
    case SDL_SCANCODE_KP_4: return KEY_LEFT;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return KEY_RIGHT;
    case SDL_SCANCODE_KP_7: return KEY_HOME;
    case SDL_SCANCODE_KP_8: return KEY_UP;
    case SDL_SCANCODE_KP_9: return KEY_PGUP;
    case SDL_SCANCODE_KP_0: return KEY_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return KEY_DELETE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_APPLICATION: return GREY | 0x5D;
    case SDL_SCANCODE_LCTRL: return KEY_CTRL;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return KEY_ALT;
    case SDL_SCANCODE_LGUI: return GREY | 0x5B;
    case SDL_SCANCODE_RCTRL: return GREY | KEY_CTRL;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return GREY | KEY_ALT;
    case SDL_SCANCODE_RGUI: return GREY | 0x5C;
    default: return 0;
    }
}

void put(ScanBytes& out, uint8_t byte) { out.bytes[out.count++] = byte; }

}  // namespace

ScanBytes keyBytes(SDL_Scancode key, bool down) {
    ScanBytes out;
    if (key == SDL_SCANCODE_PRINTSCREEN) {
        // Print Screen on its own: a fake left Shift around the grey 37h.
        if (down) {
            put(out, 0xE0); put(out, 0x2A); put(out, 0xE0); put(out, 0x37);
        } else {
            put(out, 0xE0); put(out, 0xB7); put(out, 0xE0); put(out, 0xAA);
        }
        return out;
    }
    if (key == SDL_SCANCODE_PAUSE) {
        // Pause sends its whole make-and-break sequence on press, nothing on
        // release.
        if (down) {
            put(out, 0xE1); put(out, 0x1D); put(out, 0x45);
            put(out, 0xE1); put(out, 0x9D); put(out, 0xC5);
        }
        return out;
    }
    const uint8_t code = makeCode(key);
    if (code == 0) {
        return out;
    }
    if ((code & GREY) != 0) {
        put(out, 0xE0);
    }
    const uint8_t make = code & 0x7F;
    put(out, down ? make : static_cast<uint8_t>(make | 0x80));
    return out;
}

}  // namespace sdlfront
