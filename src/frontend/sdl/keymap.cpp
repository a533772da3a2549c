/*
 * Translates SDL's physical key positions into the PC key names of the shared key table, through
 * one switch that keeps no state. The bytes a key sends are not decided here, only which PC key it
 * counts as. Press and release of a key give the same answer, because the result depends on
 * nothing but the scan code.
 */
#include "frontend/sdl/keymap.h"

namespace sdlfront {

using common::PcKey;

// Several positions may share one PC key, as the two backslash positions do, so the mapping cannot
// be turned round to find the SDL key. A scan code listed twice would not compile.
PcKey pcKeyOf(SDL_Scancode key) {
    switch (key) {
    // Letters name the US position, not the printed legend: on a French AZERTY keyboard the key
    // marked A sits where a US keyboard has Q, arrives as SDL_SCANCODE_Q and gives PcKey::Q.
    case SDL_SCANCODE_A: return PcKey::A;
    case SDL_SCANCODE_B: return PcKey::B;
    case SDL_SCANCODE_C: return PcKey::C;
    case SDL_SCANCODE_D: return PcKey::D;
    case SDL_SCANCODE_E: return PcKey::E;
    case SDL_SCANCODE_F: return PcKey::F;
    case SDL_SCANCODE_G: return PcKey::G;
    case SDL_SCANCODE_H: return PcKey::H;
    case SDL_SCANCODE_I: return PcKey::I;
    case SDL_SCANCODE_J: return PcKey::J;
    case SDL_SCANCODE_K: return PcKey::K;
    case SDL_SCANCODE_L: return PcKey::L;
    case SDL_SCANCODE_M: return PcKey::M;
    case SDL_SCANCODE_N: return PcKey::N;
    case SDL_SCANCODE_O: return PcKey::O;
    case SDL_SCANCODE_P: return PcKey::P;
    case SDL_SCANCODE_Q: return PcKey::Q;
    case SDL_SCANCODE_R: return PcKey::R;
    case SDL_SCANCODE_S: return PcKey::S;
    case SDL_SCANCODE_T: return PcKey::T;
    case SDL_SCANCODE_U: return PcKey::U;
    case SDL_SCANCODE_V: return PcKey::V;
    case SDL_SCANCODE_W: return PcKey::W;
    case SDL_SCANCODE_X: return PcKey::X;
    case SDL_SCANCODE_Y: return PcKey::Y;
    case SDL_SCANCODE_Z: return PcKey::Z;
    case SDL_SCANCODE_1: return PcKey::Digit1;
    case SDL_SCANCODE_2: return PcKey::Digit2;
    case SDL_SCANCODE_3: return PcKey::Digit3;
    case SDL_SCANCODE_4: return PcKey::Digit4;
    case SDL_SCANCODE_5: return PcKey::Digit5;
    case SDL_SCANCODE_6: return PcKey::Digit6;
    case SDL_SCANCODE_7: return PcKey::Digit7;
    case SDL_SCANCODE_8: return PcKey::Digit8;
    case SDL_SCANCODE_9: return PcKey::Digit9;
    // SDL numbers the 0 key after 9, as the row is laid out, so arithmetic from SDL_SCANCODE_0
    // would not give the other digits.
    case SDL_SCANCODE_0: return PcKey::Digit0;
    case SDL_SCANCODE_RETURN: return PcKey::Enter;
    case SDL_SCANCODE_ESCAPE: return PcKey::Esc;
    case SDL_SCANCODE_BACKSPACE: return PcKey::Backspace;
    case SDL_SCANCODE_TAB: return PcKey::Tab;
    case SDL_SCANCODE_SPACE: return PcKey::Space;
    case SDL_SCANCODE_MINUS: return PcKey::Minus;
    case SDL_SCANCODE_EQUALS: return PcKey::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::RightBracket;
    case SDL_SCANCODE_BACKSLASH: return PcKey::Backslash;
    // The ISO keyboard's key left of Enter, where the US backslash is.
    case SDL_SCANCODE_NONUSHASH: return PcKey::Backslash;
    case SDL_SCANCODE_SEMICOLON: return PcKey::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::Apostrophe;
    case SDL_SCANCODE_GRAVE: return PcKey::Grave;
    case SDL_SCANCODE_COMMA: return PcKey::Comma;
    case SDL_SCANCODE_PERIOD: return PcKey::Period;
    case SDL_SCANCODE_SLASH: return PcKey::Slash;
    case SDL_SCANCODE_CAPSLOCK: return PcKey::CapsLock;
    case SDL_SCANCODE_F1: return PcKey::F1;
    case SDL_SCANCODE_F2: return PcKey::F2;
    case SDL_SCANCODE_F3: return PcKey::F3;
    case SDL_SCANCODE_F4: return PcKey::F4;
    case SDL_SCANCODE_F5: return PcKey::F5;
    case SDL_SCANCODE_F6: return PcKey::F6;
    case SDL_SCANCODE_F7: return PcKey::F7;
    case SDL_SCANCODE_F8: return PcKey::F8;
    case SDL_SCANCODE_F9: return PcKey::F9;
    case SDL_SCANCODE_F10: return PcKey::F10;
    case SDL_SCANCODE_F11: return PcKey::F11;
    // No key is filtered by what the window uses it for: F12 and Pause are translated like the
    // rest, and keeping them from the program is left to the caller.
    case SDL_SCANCODE_F12: return PcKey::F12;
    case SDL_SCANCODE_SCROLLLOCK: return PcKey::ScrollLock;
    // The separate editing and arrow keys stay distinct from the keypad keys with the same
    // functions: SDL_SCANCODE_HOME gives GreyHome, while SDL_SCANCODE_KP_7 gives Kp7 whether Num
    // Lock is on or off.
    case SDL_SCANCODE_INSERT: return PcKey::GreyInsert;
    case SDL_SCANCODE_HOME: return PcKey::GreyHome;
    case SDL_SCANCODE_PAGEUP: return PcKey::GreyPgUp;
    case SDL_SCANCODE_DELETE: return PcKey::GreyDelete;
    case SDL_SCANCODE_END: return PcKey::GreyEnd;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::GreyPgDn;
    case SDL_SCANCODE_RIGHT: return PcKey::GreyRight;
    case SDL_SCANCODE_LEFT: return PcKey::GreyLeft;
    case SDL_SCANCODE_DOWN: return PcKey::GreyDown;
    case SDL_SCANCODE_UP: return PcKey::GreyUp;
    case SDL_SCANCODE_NUMLOCKCLEAR: return PcKey::NumLock;
    // The keypad's slash and Enter must not be merged with Slash and Enter of the main block, or
    // the key table could not tell them apart.
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::GreySlash;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::KpMultiply;
    case SDL_SCANCODE_KP_MINUS: return PcKey::KpMinus;
    case SDL_SCANCODE_KP_PLUS: return PcKey::KpPlus;
    case SDL_SCANCODE_KP_ENTER: return PcKey::GreyEnter;
    case SDL_SCANCODE_KP_1: return PcKey::Kp1;
    case SDL_SCANCODE_KP_2: return PcKey::Kp2;
    case SDL_SCANCODE_KP_3: return PcKey::Kp3;
    case SDL_SCANCODE_KP_4: return PcKey::Kp4;
    case SDL_SCANCODE_KP_5: return PcKey::Kp5;
    case SDL_SCANCODE_KP_6: return PcKey::Kp6;
    case SDL_SCANCODE_KP_7: return PcKey::Kp7;
    case SDL_SCANCODE_KP_8: return PcKey::Kp8;
    case SDL_SCANCODE_KP_9: return PcKey::Kp9;
    case SDL_SCANCODE_KP_0: return PcKey::Kp0;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::KpPeriod;
    // The ISO keyboard's key right of the left Shift.
    case SDL_SCANCODE_NONUSBACKSLASH: return PcKey::IntlBackslash;
    case SDL_SCANCODE_APPLICATION: return PcKey::GreyMenu;
    // The left Ctrl and Alt take the plain names and the right ones the Grey names, whereas both
    // Shifts are named by side.
    case SDL_SCANCODE_LCTRL: return PcKey::Ctrl;
    case SDL_SCANCODE_LSHIFT: return PcKey::LeftShift;
    case SDL_SCANCODE_LALT: return PcKey::Alt;
    case SDL_SCANCODE_LGUI: return PcKey::GreyLeftWin;
    case SDL_SCANCODE_RCTRL: return PcKey::GreyCtrl;
    case SDL_SCANCODE_RSHIFT: return PcKey::RightShift;
    case SDL_SCANCODE_RALT: return PcKey::GreyAlt;
    case SDL_SCANCODE_RGUI: return PcKey::GreyRightWin;
    case SDL_SCANCODE_PRINTSCREEN: return PcKey::PrintScreen;
    case SDL_SCANCODE_PAUSE: return PcKey::Pause;
    // Unlisted positions, such as F13 or SDL_SCANCODE_UNKNOWN, end here. Because of this default,
    // a compiler's usual switch warning will not point out a forgotten key; it just yields None.
    default: return PcKey::None;
    }
}

}  // namespace sdlfront
