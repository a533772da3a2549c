// Set-1 scan codes: the make code of each key the program, its scripts and
// its window name, and the names scripts use for keys.  A key's break code
// is its make code + 80h; a grey key sends E0h before each of the two.
#pragma once

#include <cstdint>
#include <string_view>

// The grey cursor block sends the keypad's codes after E0h, so each of its
// keys sets the same keyDown entry as the keypad key that shares its
// arrow or name.  The keypad's Enter and slash and the right-hand Ctrl and
// Alt likewise send the codes of their main-block twins after E0h.
constexpr int KEY_ESC = 0x01;
constexpr int KEY_ENTER = 0x1C;
constexpr int KEY_CTRL = 0x1D;
constexpr int KEY_SLASH = 0x35;
constexpr int KEY_ALT = 0x38;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_HOME = 0x47;      // keypad 7
constexpr int KEY_UP = 0x48;        // keypad 8
constexpr int KEY_PGUP = 0x49;      // keypad 9
constexpr int KEY_KP_MINUS = 0x4A;
constexpr int KEY_LEFT = 0x4B;      // keypad 4
constexpr int KEY_RIGHT = 0x4D;     // keypad 6
constexpr int KEY_KP_PLUS = 0x4E;
constexpr int KEY_END = 0x4F;       // keypad 1
constexpr int KEY_DOWN = 0x50;      // keypad 2
constexpr int KEY_PGDN = 0x51;      // keypad 3
constexpr int KEY_INSERT = 0x52;    // keypad 0
constexpr int KEY_DELETE = 0x53;    // keypad period

// Make codes of the letters a to z.
constexpr uint8_t LETTER_KEYS[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct NamedKey {
    std::string_view name;
    uint8_t make;
    bool grey;  // E0h goes before the make and the break code
};

// The keys by name, as input scripts write them (the letters aside).
constexpr NamedKey NAMED_KEYS[] = {
    {"esc", KEY_ESC, false},
    {"up", KEY_UP, false},
    {"down", KEY_DOWN, false},
    {"left", KEY_LEFT, false},
    {"right", KEY_RIGHT, false},
    {"kp_plus", KEY_KP_PLUS, false},
    {"kp_minus", KEY_KP_MINUS, false},
    {"space", KEY_SPACE, false},
    {"enter", KEY_ENTER, false},
    {"grey_up", KEY_UP, true},
    {"grey_down", KEY_DOWN, true},
    {"grey_left", KEY_LEFT, true},
    {"grey_right", KEY_RIGHT, true},
    {"grey_home", KEY_HOME, true},
    {"grey_end", KEY_END, true},
    {"grey_pgup", KEY_PGUP, true},
    {"grey_pgdn", KEY_PGDN, true},
    {"grey_insert", KEY_INSERT, true},
    {"grey_delete", KEY_DELETE, true},
    {"grey_enter", KEY_ENTER, true},
    {"grey_slash", KEY_SLASH, true},
    {"grey_ctrl", KEY_CTRL, true},
    {"grey_alt", KEY_ALT, true},
};

// The entry of NAMED_KEYS called name (exactly: names are lower case);
// nullptr when there is none.
constexpr const NamedKey* findNamedKey(std::string_view name) {
    for (const NamedKey& k : NAMED_KEYS) {
        if (k.name == name) {
            return &k;
        }
    }
    return nullptr;
}
