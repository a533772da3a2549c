// The window's and the page's key maps, each against the PC key table by
// the keys' names, and the bytes that come of them.
#include "frontend/sdl/keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/web/keymap_js.h"

namespace common {

// Keys by name in gtest's messages.
static void PrintTo(PcKey key, std::ostream* os) { *os << pcKeyName(key); }

}  // namespace common

namespace {

using common::PcKey;

// Takes a scan code through both steps the window uses, SDL code to PC key and PC key to bytes,
// and copies the result into a vector so that it compares directly with the expected lists. A scan
// code that is no PC key goes the same way and must come out as an empty vector, as the F13 case
// checks.
std::vector<uint8_t> bytes(SDL_Scancode key, bool down) {
    const common::KeyBytes b = common::pcKeyBytes(sdlfront::pcKeyOf(key), down);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Every SDL scan code the window takes: SDL's name for it and the PC key's
// name.  Any other scan code is no PC key.
struct SdlRow {
    SDL_Scancode key;
    const char* sdlName;
    const char* pcName;
};

// This list is closed: the test below sweeps the whole range of scan codes and wants PcKey::None
// for each one not listed, so a new mapping in the window needs a row here too. Two scan codes,
// BACKSLASH and NONUSHASH, share the PC key "backslash", so there is one more row than there are
// PC keys.
const SdlRow SDL_ROWS[] = {
    {SDL_SCANCODE_A, "A", "a"}, {SDL_SCANCODE_B, "B", "b"}, {SDL_SCANCODE_C, "C", "c"},
    {SDL_SCANCODE_D, "D", "d"}, {SDL_SCANCODE_E, "E", "e"}, {SDL_SCANCODE_F, "F", "f"},
    {SDL_SCANCODE_G, "G", "g"}, {SDL_SCANCODE_H, "H", "h"}, {SDL_SCANCODE_I, "I", "i"},
    {SDL_SCANCODE_J, "J", "j"}, {SDL_SCANCODE_K, "K", "k"}, {SDL_SCANCODE_L, "L", "l"},
    {SDL_SCANCODE_M, "M", "m"}, {SDL_SCANCODE_N, "N", "n"}, {SDL_SCANCODE_O, "O", "o"},
    {SDL_SCANCODE_P, "P", "p"}, {SDL_SCANCODE_Q, "Q", "q"}, {SDL_SCANCODE_R, "R", "r"},
    {SDL_SCANCODE_S, "S", "s"}, {SDL_SCANCODE_T, "T", "t"}, {SDL_SCANCODE_U, "U", "u"},
    {SDL_SCANCODE_V, "V", "v"}, {SDL_SCANCODE_W, "W", "w"}, {SDL_SCANCODE_X, "X", "x"},
    {SDL_SCANCODE_Y, "Y", "y"}, {SDL_SCANCODE_Z, "Z", "z"},
    {SDL_SCANCODE_1, "1", "1"}, {SDL_SCANCODE_2, "2", "2"}, {SDL_SCANCODE_3, "3", "3"},
    {SDL_SCANCODE_4, "4", "4"}, {SDL_SCANCODE_5, "5", "5"}, {SDL_SCANCODE_6, "6", "6"},
    {SDL_SCANCODE_7, "7", "7"}, {SDL_SCANCODE_8, "8", "8"}, {SDL_SCANCODE_9, "9", "9"},
    {SDL_SCANCODE_0, "0", "0"},
    {SDL_SCANCODE_RETURN, "Return", "enter"}, {SDL_SCANCODE_ESCAPE, "Escape", "esc"},
    {SDL_SCANCODE_BACKSPACE, "Backspace", "backspace"}, {SDL_SCANCODE_TAB, "Tab", "tab"},
    {SDL_SCANCODE_SPACE, "Space", "space"}, {SDL_SCANCODE_MINUS, "-", "minus"},
    {SDL_SCANCODE_EQUALS, "=", "equals"}, {SDL_SCANCODE_LEFTBRACKET, "[", "left_bracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "]", "right_bracket"}, {SDL_SCANCODE_BACKSLASH, "\\", "backslash"},
    {SDL_SCANCODE_NONUSHASH, "#", "backslash"}, {SDL_SCANCODE_SEMICOLON, ";", "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "'", "apostrophe"}, {SDL_SCANCODE_GRAVE, "`", "grave"},
    {SDL_SCANCODE_COMMA, ",", "comma"}, {SDL_SCANCODE_PERIOD, ".", "period"},
    {SDL_SCANCODE_SLASH, "/", "slash"}, {SDL_SCANCODE_CAPSLOCK, "CapsLock", "caps_lock"},
    {SDL_SCANCODE_F1, "F1", "f1"}, {SDL_SCANCODE_F2, "F2", "f2"}, {SDL_SCANCODE_F3, "F3", "f3"},
    {SDL_SCANCODE_F4, "F4", "f4"}, {SDL_SCANCODE_F5, "F5", "f5"}, {SDL_SCANCODE_F6, "F6", "f6"},
    {SDL_SCANCODE_F7, "F7", "f7"}, {SDL_SCANCODE_F8, "F8", "f8"}, {SDL_SCANCODE_F9, "F9", "f9"},
    {SDL_SCANCODE_F10, "F10", "f10"}, {SDL_SCANCODE_F11, "F11", "f11"}, {SDL_SCANCODE_F12, "F12", "f12"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen", "print_screen"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock", "scroll_lock"}, {SDL_SCANCODE_PAUSE, "Pause", "pause"},
    {SDL_SCANCODE_INSERT, "Insert", "grey_insert"}, {SDL_SCANCODE_HOME, "Home", "grey_home"},
    {SDL_SCANCODE_PAGEUP, "PageUp", "grey_pgup"}, {SDL_SCANCODE_DELETE, "Delete", "grey_delete"},
    {SDL_SCANCODE_END, "End", "grey_end"}, {SDL_SCANCODE_PAGEDOWN, "PageDown", "grey_pgdn"},
    {SDL_SCANCODE_RIGHT, "Right", "grey_right"}, {SDL_SCANCODE_LEFT, "Left", "grey_left"},
    {SDL_SCANCODE_DOWN, "Down", "grey_down"}, {SDL_SCANCODE_UP, "Up", "grey_up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "Numlock", "num_lock"}, {SDL_SCANCODE_KP_DIVIDE, "Keypad /", "grey_slash"},
    {SDL_SCANCODE_KP_MULTIPLY, "Keypad *", "kp_multiply"}, {SDL_SCANCODE_KP_MINUS, "Keypad -", "kp_minus"},
    {SDL_SCANCODE_KP_PLUS, "Keypad +", "kp_plus"}, {SDL_SCANCODE_KP_ENTER, "Keypad Enter", "grey_enter"},
    {SDL_SCANCODE_KP_1, "Keypad 1", "kp_1"}, {SDL_SCANCODE_KP_2, "Keypad 2", "kp_2"},
    {SDL_SCANCODE_KP_3, "Keypad 3", "kp_3"}, {SDL_SCANCODE_KP_4, "Keypad 4", "kp_4"},
    {SDL_SCANCODE_KP_5, "Keypad 5", "kp_5"}, {SDL_SCANCODE_KP_6, "Keypad 6", "kp_6"},
    {SDL_SCANCODE_KP_7, "Keypad 7", "kp_7"}, {SDL_SCANCODE_KP_8, "Keypad 8", "kp_8"},
    {SDL_SCANCODE_KP_9, "Keypad 9", "kp_9"}, {SDL_SCANCODE_KP_0, "Keypad 0", "kp_0"},
    {SDL_SCANCODE_KP_PERIOD, "Keypad .", "kp_period"},
    {SDL_SCANCODE_NONUSBACKSLASH, "", "intl_backslash"},  // SDL gives it no name
    {SDL_SCANCODE_APPLICATION, "Application", "grey_menu"},
    {SDL_SCANCODE_LCTRL, "Left Ctrl", "ctrl"}, {SDL_SCANCODE_LSHIFT, "Left Shift", "left_shift"},
    {SDL_SCANCODE_LALT, "Left Alt", "alt"}, {SDL_SCANCODE_LGUI, "Left GUI", "grey_left_win"},
    {SDL_SCANCODE_RCTRL, "Right Ctrl", "grey_ctrl"}, {SDL_SCANCODE_RSHIFT, "Right Shift", "right_shift"},
    {SDL_SCANCODE_RALT, "Right Alt", "grey_alt"}, {SDL_SCANCODE_RGUI, "Right GUI", "grey_right_win"},
};

// Every KeyboardEvent.code the page takes, and the PC key's name.
struct DomRow {
    const char* code;
    const char* pcName;
};

// Several codes share a PC key: Backslash and IntlHash, MetaLeft and OSLeft, MetaRight and
// OSRight. The page is therefore compared with the window by the set of PC keys each can reach,
// and not by the number of rows.
const DomRow DOM_ROWS[] = {
    {"KeyA", "a"}, {"KeyB", "b"}, {"KeyC", "c"}, {"KeyD", "d"}, {"KeyE", "e"}, {"KeyF", "f"}, {"KeyG", "g"},
    {"KeyH", "h"}, {"KeyI", "i"}, {"KeyJ", "j"}, {"KeyK", "k"}, {"KeyL", "l"}, {"KeyM", "m"}, {"KeyN", "n"},
    {"KeyO", "o"}, {"KeyP", "p"}, {"KeyQ", "q"}, {"KeyR", "r"}, {"KeyS", "s"}, {"KeyT", "t"}, {"KeyU", "u"},
    {"KeyV", "v"}, {"KeyW", "w"}, {"KeyX", "x"}, {"KeyY", "y"}, {"KeyZ", "z"},
    {"Digit1", "1"}, {"Digit2", "2"}, {"Digit3", "3"}, {"Digit4", "4"}, {"Digit5", "5"},
    {"Digit6", "6"}, {"Digit7", "7"}, {"Digit8", "8"}, {"Digit9", "9"}, {"Digit0", "0"},
    {"Enter", "enter"}, {"Escape", "esc"}, {"Backspace", "backspace"}, {"Tab", "tab"}, {"Space", "space"},
    {"Minus", "minus"}, {"Equal", "equals"}, {"BracketLeft", "left_bracket"}, {"BracketRight", "right_bracket"},
    {"Backslash", "backslash"}, {"IntlHash", "backslash"}, {"Semicolon", "semicolon"}, {"Quote", "apostrophe"},
    {"Backquote", "grave"}, {"Comma", "comma"}, {"Period", "period"}, {"Slash", "slash"},
    {"CapsLock", "caps_lock"},
    {"F1", "f1"}, {"F2", "f2"}, {"F3", "f3"}, {"F4", "f4"}, {"F5", "f5"}, {"F6", "f6"},
    {"F7", "f7"}, {"F8", "f8"}, {"F9", "f9"}, {"F10", "f10"}, {"F11", "f11"}, {"F12", "f12"},
    {"PrintScreen", "print_screen"}, {"ScrollLock", "scroll_lock"}, {"Pause", "pause"},
    {"Insert", "grey_insert"}, {"Home", "grey_home"}, {"PageUp", "grey_pgup"}, {"Delete", "grey_delete"},
    {"End", "grey_end"}, {"PageDown", "grey_pgdn"}, {"ArrowRight", "grey_right"}, {"ArrowLeft", "grey_left"},
    {"ArrowDown", "grey_down"}, {"ArrowUp", "grey_up"},
    {"NumLock", "num_lock"}, {"NumpadDivide", "grey_slash"}, {"NumpadMultiply", "kp_multiply"},
    {"NumpadSubtract", "kp_minus"}, {"NumpadAdd", "kp_plus"}, {"NumpadEnter", "grey_enter"},
    {"Numpad1", "kp_1"}, {"Numpad2", "kp_2"}, {"Numpad3", "kp_3"}, {"Numpad4", "kp_4"}, {"Numpad5", "kp_5"},
    {"Numpad6", "kp_6"}, {"Numpad7", "kp_7"}, {"Numpad8", "kp_8"}, {"Numpad9", "kp_9"}, {"Numpad0", "kp_0"},
    {"NumpadDecimal", "kp_period"}, {"IntlBackslash", "intl_backslash"}, {"ContextMenu", "grey_menu"},
    {"ControlLeft", "ctrl"}, {"ShiftLeft", "left_shift"}, {"AltLeft", "alt"},
    {"MetaLeft", "grey_left_win"}, {"OSLeft", "grey_left_win"},
    {"ControlRight", "grey_ctrl"}, {"ShiftRight", "right_shift"}, {"AltRight", "grey_alt"},
    {"MetaRight", "grey_right_win"}, {"OSRight", "grey_right_win"},
};

// Looks up a name from the tables above and fails the test when the key table does not have it.
// Without that check a misspelt name would give None, and would agree with a scan code or page
// code that also maps to None. It is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
PcKey named(const char* name) {
    const PcKey key = common::pcKeyNamed(name);
    EXPECT_NE(key, PcKey::None) << "the PC key table has no key " << name;
    return key;
}

// Works in two passes. The first follows the rows and checks SDL's own name for each code, which
// guards against a row with the wrong constant, and then the PC key it becomes. The second walks
// the numeric range and checks that nothing outside the rows is mapped.
TEST(SdlKeymap, EveryScanCodeIsThePcKeyOfItsName) {
    std::set<int> listed;
    for (const SdlRow& row : SDL_ROWS) {
        // Puts the row's name into the message of a failure inside this loop, which would
        // otherwise give only the line.
        SCOPED_TRACE(row.pcName);
        EXPECT_STREQ(SDL_GetScancodeName(row.key), row.sdlName);
        EXPECT_EQ(common::pcKeyName(sdlfront::pcKeyOf(row.key)), common::pcKeyName(named(row.pcName)));
        listed.insert(row.key);
    }
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (listed.count(sc) == 0) {
            EXPECT_EQ(sdlfront::pcKeyOf(static_cast<SDL_Scancode>(sc)), PcKey::None)
                << "scan code " << sc << " (" << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) << ")";
        }
    }
}

// Checks the page's map in both directions and then against the window's. The rows show that each
// listed code gives its key, the walk over domKeys() shows that the page has no code beyond the
// rows, and the two sets show that both front ends reach the same PC keys.
TEST(PageKeymap, EveryCodeIsThePcKeyOfItsNameAndThePageHasTheWindowsKeys) {
    std::set<std::string> listed;
    for (const DomRow& row : DOM_ROWS) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(common::pcKeyName(webfront::pcKeyOfDomCode(row.code)), common::pcKeyName(named(row.pcName)));
        listed.insert(row.code);
    }
    std::set<PcKey> page;
    for (const webfront::DomKey& k : webfront::domKeys()) {
        // The rows were already looked up one by one, so this is the other half: a code added to
        // the page's table without a row here fails by name.
        EXPECT_EQ(listed.count(std::string(k.code)), 1u) << "the page takes " << k.code << ", not listed here";
        page.insert(k.key);
    }
    // The window's keys are gathered by asking about each possible scan code, not from SDL_ROWS,
    // so the comparison holds for the map itself and not for this test's list of it.
    std::set<PcKey> window;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (const PcKey key = sdlfront::pcKeyOf(static_cast<SDL_Scancode>(sc)); key != PcKey::None) {
            window.insert(key);
        }
    }
    EXPECT_EQ(page, window);
    // Equal sets could still both lack the same key. The count rules that out: None is one of the
    // PC_KEY_COUNT values and was left out of both sets, hence the minus one.
    EXPECT_EQ(window.size(), common::PC_KEY_COUNT - 1) << "every PC key but None, in both";
}

// A scan code with the bytes expected when it goes down (make) and when it comes up (brk). An
// empty list means that nothing is sent.
struct KeyCase {
    SDL_Scancode key;
    std::vector<uint8_t> make;
    std::vector<uint8_t> brk;
};

// gtest finds this overload by the parameter's type and prints the key's name for a case; without
// it the struct would be shown as raw bytes.
void PrintTo(const KeyCase& k, std::ostream* os) { *os << SDL_GetScancodeName(k.key); }

class SetOneBytes : public ::testing::TestWithParam<KeyCase> {};

// Both directions go through the same lookup, so a wrong key shows as two failures and a wrong
// break rule as one.
TEST_P(SetOneBytes, MakeAndBreakByPosition) {
    EXPECT_EQ(bytes(GetParam().key, true), GetParam().make);
    EXPECT_EQ(bytes(GetParam().key, false), GetParam().brk);
}

using V = std::vector<uint8_t>;

// For a plain key the break is the make with the top bit set: Esc is 0x01 down and 0x81 up. A grey
// key has 0xE0 before each, so Up is E0 48 and E0 C8, while keypad 8 is the bare 48 and C8. Print
// Screen sends two prefixed pairs and releases them in the opposite order, B7 before AA. Pause
// sends its make and break bytes together on the press, 1D 45 and then 9D C5, and nothing on
// release. F13 has no PC key and gives no bytes either way.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetOneBytes,
    ::testing::Values(KeyCase{SDL_SCANCODE_ESCAPE, V{0x01}, V{0x81}}, KeyCase{SDL_SCANCODE_Q, V{0x10}, V{0x90}},
                      KeyCase{SDL_SCANCODE_A, V{0x1E}, V{0x9E}}, KeyCase{SDL_SCANCODE_Z, V{0x2C}, V{0xAC}},
                      KeyCase{SDL_SCANCODE_M, V{0x32}, V{0xB2}}, KeyCase{SDL_SCANCODE_B, V{0x30}, V{0xB0}},
                      KeyCase{SDL_SCANCODE_P, V{0x19}, V{0x99}}, KeyCase{SDL_SCANCODE_1, V{0x02}, V{0x82}},
                      KeyCase{SDL_SCANCODE_0, V{0x0B}, V{0x8B}}, KeyCase{SDL_SCANCODE_RETURN, V{0x1C}, V{0x9C}},
                      KeyCase{SDL_SCANCODE_SPACE, V{0x39}, V{0xB9}}, KeyCase{SDL_SCANCODE_F1, V{0x3B}, V{0xBB}},
                      KeyCase{SDL_SCANCODE_F11, V{0x57}, V{0xD7}}, KeyCase{SDL_SCANCODE_LSHIFT, V{0x2A}, V{0xAA}},
                      KeyCase{SDL_SCANCODE_LCTRL, V{0x1D}, V{0x9D}}, KeyCase{SDL_SCANCODE_LALT, V{0x38}, V{0xB8}},
                      // The keypad: no prefix, the codes the demo reads for its camera.
                      KeyCase{SDL_SCANCODE_KP_8, V{0x48}, V{0xC8}}, KeyCase{SDL_SCANCODE_KP_2, V{0x50}, V{0xD0}},
                      KeyCase{SDL_SCANCODE_KP_PLUS, V{0x4E}, V{0xCE}}, KeyCase{SDL_SCANCODE_KP_MINUS, V{0x4A}, V{0xCA}},
                      KeyCase{SDL_SCANCODE_KP_4, V{0x4B}, V{0xCB}}, KeyCase{SDL_SCANCODE_KP_6, V{0x4D}, V{0xCD}},
                      KeyCase{SDL_SCANCODE_KP_7, V{0x47}, V{0xC7}}, KeyCase{SDL_SCANCODE_KP_9, V{0x49}, V{0xC9}},
                      KeyCase{SDL_SCANCODE_KP_1, V{0x4F}, V{0xCF}}, KeyCase{SDL_SCANCODE_KP_3, V{0x51}, V{0xD1}},
                      KeyCase{SDL_SCANCODE_KP_0, V{0x52}, V{0xD2}}, KeyCase{SDL_SCANCODE_KP_PERIOD, V{0x53}, V{0xD3}},
                      KeyCase{SDL_SCANCODE_KP_5, V{0x4C}, V{0xCC}}, KeyCase{SDL_SCANCODE_SLASH, V{0x35}, V{0xB5}},
                      // Grey keys: E0h before make and break.
                      KeyCase{SDL_SCANCODE_UP, V{0xE0, 0x48}, V{0xE0, 0xC8}},
                      KeyCase{SDL_SCANCODE_DOWN, V{0xE0, 0x50}, V{0xE0, 0xD0}},
                      KeyCase{SDL_SCANCODE_LEFT, V{0xE0, 0x4B}, V{0xE0, 0xCB}},
                      KeyCase{SDL_SCANCODE_RIGHT, V{0xE0, 0x4D}, V{0xE0, 0xCD}},
                      KeyCase{SDL_SCANCODE_KP_ENTER, V{0xE0, 0x1C}, V{0xE0, 0x9C}},
                      KeyCase{SDL_SCANCODE_KP_DIVIDE, V{0xE0, 0x35}, V{0xE0, 0xB5}},
                      KeyCase{SDL_SCANCODE_RCTRL, V{0xE0, 0x1D}, V{0xE0, 0x9D}},
                      KeyCase{SDL_SCANCODE_RALT, V{0xE0, 0x38}, V{0xE0, 0xB8}},
                      KeyCase{SDL_SCANCODE_DELETE, V{0xE0, 0x53}, V{0xE0, 0xD3}},
                      KeyCase{SDL_SCANCODE_INSERT, V{0xE0, 0x52}, V{0xE0, 0xD2}},
                      KeyCase{SDL_SCANCODE_HOME, V{0xE0, 0x47}, V{0xE0, 0xC7}},
                      KeyCase{SDL_SCANCODE_END, V{0xE0, 0x4F}, V{0xE0, 0xCF}},
                      KeyCase{SDL_SCANCODE_PAGEUP, V{0xE0, 0x49}, V{0xE0, 0xC9}},
                      KeyCase{SDL_SCANCODE_PAGEDOWN, V{0xE0, 0x51}, V{0xE0, 0xD1}},
                      // The two odd ones, and a key the PC keyboard lacks.
                      KeyCase{SDL_SCANCODE_PRINTSCREEN, V{0xE0, 0x2A, 0xE0, 0x37}, V{0xE0, 0xB7, 0xE0, 0xAA}},
                      KeyCase{SDL_SCANCODE_PAUSE, V{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, V{}},
                      KeyCase{SDL_SCANCODE_F13, V{}, V{}}));

}  // namespace
