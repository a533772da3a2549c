// The keys of a PC keyboard and the bytes each sends in scan-code set 1:
// the one table every front end maps its own key codes onto (the window
// its SDL scan codes, the page its KeyboardEvent.code values).
//
// A key sends its make code on press and at each typematic repeat, the
// make code + 80h on release; a grey key (the separate cursor block, the
// keypad's Enter and slash, the right-hand Ctrl and Alt, the Windows and
// menu keys) sends E0h before each.  Two keys send sequences of their own:
// Print Screen a fake left Shift around the grey 37h, Pause its whole make
// and break on press and nothing on release.
//
// The names are lower case.  Where the input script grammar
// (frontend/headless/script.h) has a name, the same name is the same key
// here, but for its up, down, left and right: those are the keypad's 8, 2,
// 4 and 6, named kp_8, kp_2, kp_4 and kp_6 here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

// In the order of their make codes, the grey keys and the two sequences
// after the rest.
enum class PcKey : uint8_t {
    None,
    Esc, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Minus, Equals, Backspace, Tab,
    Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, Ctrl,
    A, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Grave, LeftShift, Backslash,
    Z, X, C, V, B, N, M, Comma, Period, Slash, RightShift, KpMultiply, Alt, Space, CapsLock,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, NumLock, ScrollLock,
    Kp7, Kp8, Kp9, KpMinus, Kp4, Kp5, Kp6, KpPlus, Kp1, Kp2, Kp3, Kp0, KpPeriod,
    IntlBackslash, F11, F12,
    GreyEnter, GreyCtrl, GreySlash, GreyAlt,
    GreyHome, GreyUp, GreyPgUp, GreyLeft, GreyRight, GreyEnd, GreyDown, GreyPgDn, GreyInsert, GreyDelete,
    GreyLeftWin, GreyRightWin, GreyMenu,
    PrintScreen, Pause,
    Count
};

constexpr size_t PC_KEY_COUNT = static_cast<size_t>(PcKey::Count);

struct PcKeyRow {
    PcKey key;
    std::string_view name;
    uint8_t make;  // the make code, after E0h for a grey key (Pause: the code after its E1h)
    bool grey;
};

// Every key, at the index of its enum value.
inline constexpr PcKeyRow PC_KEY_TABLE[PC_KEY_COUNT] = {
    {PcKey::None, "", 0x00, false},
    {PcKey::Esc, "esc", 0x01, false},
    {PcKey::Digit1, "1", 0x02, false},
    {PcKey::Digit2, "2", 0x03, false},
    {PcKey::Digit3, "3", 0x04, false},
    {PcKey::Digit4, "4", 0x05, false},
    {PcKey::Digit5, "5", 0x06, false},
    {PcKey::Digit6, "6", 0x07, false},
    {PcKey::Digit7, "7", 0x08, false},
    {PcKey::Digit8, "8", 0x09, false},
    {PcKey::Digit9, "9", 0x0A, false},
    {PcKey::Digit0, "0", 0x0B, false},
    {PcKey::Minus, "minus", 0x0C, false},
    {PcKey::Equals, "equals", 0x0D, false},
    {PcKey::Backspace, "backspace", 0x0E, false},
    {PcKey::Tab, "tab", 0x0F, false},
    {PcKey::Q, "q", 0x10, false},
    {PcKey::W, "w", 0x11, false},
    {PcKey::E, "e", 0x12, false},
    {PcKey::R, "r", 0x13, false},
    {PcKey::T, "t", 0x14, false},
    {PcKey::Y, "y", 0x15, false},
    {PcKey::U, "u", 0x16, false},
    {PcKey::I, "i", 0x17, false},
    {PcKey::O, "o", 0x18, false},
    {PcKey::P, "p", 0x19, false},
    {PcKey::LeftBracket, "left_bracket", 0x1A, false},
    {PcKey::RightBracket, "right_bracket", 0x1B, false},
    {PcKey::Enter, "enter", 0x1C, false},
    {PcKey::Ctrl, "ctrl", 0x1D, false},
    {PcKey::A, "a", 0x1E, false},
    {PcKey::S, "s", 0x1F, false},
    {PcKey::D, "d", 0x20, false},
    {PcKey::F, "f", 0x21, false},
    {PcKey::G, "g", 0x22, false},
    {PcKey::H, "h", 0x23, false},
    {PcKey::J, "j", 0x24, false},
    {PcKey::K, "k", 0x25, false},
    {PcKey::L, "l", 0x26, false},
    {PcKey::Semicolon, "semicolon", 0x27, false},
    {PcKey::Apostrophe, "apostrophe", 0x28, false},
    {PcKey::Grave, "grave", 0x29, false},
    {PcKey::LeftShift, "left_shift", 0x2A, false},
    {PcKey::Backslash, "backslash", 0x2B, false},
    {PcKey::Z, "z", 0x2C, false},
    {PcKey::X, "x", 0x2D, false},
    {PcKey::C, "c", 0x2E, false},
    {PcKey::V, "v", 0x2F, false},
    {PcKey::B, "b", 0x30, false},
    {PcKey::N, "n", 0x31, false},
    {PcKey::M, "m", 0x32, false},
    {PcKey::Comma, "comma", 0x33, false},
    {PcKey::Period, "period", 0x34, false},
    {PcKey::Slash, "slash", 0x35, false},
    {PcKey::RightShift, "right_shift", 0x36, false},
    {PcKey::KpMultiply, "kp_multiply", 0x37, false},
    {PcKey::Alt, "alt", 0x38, false},
    {PcKey::Space, "space", 0x39, false},
    {PcKey::CapsLock, "caps_lock", 0x3A, false},
    {PcKey::F1, "f1", 0x3B, false},
    {PcKey::F2, "f2", 0x3C, false},
    {PcKey::F3, "f3", 0x3D, false},
    {PcKey::F4, "f4", 0x3E, false},
    {PcKey::F5, "f5", 0x3F, false},
    {PcKey::F6, "f6", 0x40, false},
    {PcKey::F7, "f7", 0x41, false},
    {PcKey::F8, "f8", 0x42, false},
    {PcKey::F9, "f9", 0x43, false},
    {PcKey::F10, "f10", 0x44, false},
    {PcKey::NumLock, "num_lock", 0x45, false},
    {PcKey::ScrollLock, "scroll_lock", 0x46, false},
    {PcKey::Kp7, "kp_7", 0x47, false},
    {PcKey::Kp8, "kp_8", 0x48, false},
    {PcKey::Kp9, "kp_9", 0x49, false},
    {PcKey::KpMinus, "kp_minus", 0x4A, false},
    {PcKey::Kp4, "kp_4", 0x4B, false},
    {PcKey::Kp5, "kp_5", 0x4C, false},
    {PcKey::Kp6, "kp_6", 0x4D, false},
    {PcKey::KpPlus, "kp_plus", 0x4E, false},
    {PcKey::Kp1, "kp_1", 0x4F, false},
    {PcKey::Kp2, "kp_2", 0x50, false},
    {PcKey::Kp3, "kp_3", 0x51, false},
    {PcKey::Kp0, "kp_0", 0x52, false},
    {PcKey::KpPeriod, "kp_period", 0x53, false},
    {PcKey::IntlBackslash, "intl_backslash", 0x56, false},
    {PcKey::F11, "f11", 0x57, false},
    {PcKey::F12, "f12", 0x58, false},
    {PcKey::GreyEnter, "grey_enter", 0x1C, true},
    {PcKey::GreyCtrl, "grey_ctrl", 0x1D, true},
    {PcKey::GreySlash, "grey_slash", 0x35, true},
    {PcKey::GreyAlt, "grey_alt", 0x38, true},
    {PcKey::GreyHome, "grey_home", 0x47, true},
    {PcKey::GreyUp, "grey_up", 0x48, true},
    {PcKey::GreyPgUp, "grey_pgup", 0x49, true},
    {PcKey::GreyLeft, "grey_left", 0x4B, true},
    {PcKey::GreyRight, "grey_right", 0x4D, true},
    {PcKey::GreyEnd, "grey_end", 0x4F, true},
    {PcKey::GreyDown, "grey_down", 0x50, true},
    {PcKey::GreyPgDn, "grey_pgdn", 0x51, true},
    {PcKey::GreyInsert, "grey_insert", 0x52, true},
    {PcKey::GreyDelete, "grey_delete", 0x53, true},
    {PcKey::GreyLeftWin, "grey_left_win", 0x5B, true},
    {PcKey::GreyRightWin, "grey_right_win", 0x5C, true},
    {PcKey::GreyMenu, "grey_menu", 0x5D, true},
    {PcKey::PrintScreen, "print_screen", 0x37, true},
    {PcKey::Pause, "pause", 0x1D, false},
};

// The longest sequence: Pause's six bytes.
constexpr size_t KEY_BYTES_MAX = 6;

struct KeyBytes {
    uint8_t count = 0;
    uint8_t bytes[KEY_BYTES_MAX] = {};

    const uint8_t* begin() const { return bytes; }
    const uint8_t* end() const { return bytes + count; }
};

// The key's row (None's for anything past the table).
const PcKeyRow& pcKeyRow(PcKey key);
std::string_view pcKeyName(PcKey key);
// The key called name exactly; None for a name the table lacks.
PcKey pcKeyNamed(std::string_view name);

// The bytes for a press (down) or release of the key: nothing for None,
// and for the release of Pause.
KeyBytes pcKeyBytes(PcKey key, bool down);

}  // namespace common
