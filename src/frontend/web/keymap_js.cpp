/*
 * Matches browser key positions to PC keys and writes the same matches out as JavaScript source.
 * One constant table serves both uses: a lookup or a walk over it from C++, and the generator's
 * loop that turns its rows into the entries of a Map. The generator adds the host actions, the
 * modifier bits and the key names, with their numbers taken from the enums and constants the C++
 * code uses. Nothing is kept between calls and no file is touched here: the text goes back as a
 * string for the caller to write.
 */
#include "frontend/web/keymap_js.h"

#include <cstdio>

#include "frontend/common/host_keys.h"

namespace webfront {

namespace {

using common::PcKey;

// A code may stand here only once: the C++ lookup takes the first row that matches, while a
// JavaScript Map built from the same rows keeps the last, so a repeated code with two keys would
// give two answers. Two codes may share a key, as Backslash and IntlHash do.
constexpr DomKey DOM_KEYS[] = {
    {"Escape", PcKey::Esc},
    {"Digit1", PcKey::Digit1},
    {"Digit2", PcKey::Digit2},
    {"Digit3", PcKey::Digit3},
    {"Digit4", PcKey::Digit4},
    {"Digit5", PcKey::Digit5},
    {"Digit6", PcKey::Digit6},
    {"Digit7", PcKey::Digit7},
    {"Digit8", PcKey::Digit8},
    {"Digit9", PcKey::Digit9},
    {"Digit0", PcKey::Digit0},
    {"Minus", PcKey::Minus},
    {"Equal", PcKey::Equals},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
    {"KeyQ", PcKey::Q},
    {"KeyW", PcKey::W},
    {"KeyE", PcKey::E},
    {"KeyR", PcKey::R},
    {"KeyT", PcKey::T},
    {"KeyY", PcKey::Y},
    {"KeyU", PcKey::U},
    {"KeyI", PcKey::I},
    {"KeyO", PcKey::O},
    {"KeyP", PcKey::P},
    {"BracketLeft", PcKey::LeftBracket},
    {"BracketRight", PcKey::RightBracket},
    {"Enter", PcKey::Enter},
    {"ControlLeft", PcKey::Ctrl},
    {"KeyA", PcKey::A},
    {"KeyS", PcKey::S},
    {"KeyD", PcKey::D},
    {"KeyF", PcKey::F},
    {"KeyG", PcKey::G},
    {"KeyH", PcKey::H},
    {"KeyJ", PcKey::J},
    {"KeyK", PcKey::K},
    {"KeyL", PcKey::L},
    {"Semicolon", PcKey::Semicolon},
    {"Quote", PcKey::Apostrophe},
    {"Backquote", PcKey::Grave},
    {"ShiftLeft", PcKey::LeftShift},
    {"Backslash", PcKey::Backslash},
    // The ISO keyboard's key left of Enter, where the US backslash is.
    {"IntlHash", PcKey::Backslash},
    {"KeyZ", PcKey::Z},
    {"KeyX", PcKey::X},
    {"KeyC", PcKey::C},
    {"KeyV", PcKey::V},
    {"KeyB", PcKey::B},
    {"KeyN", PcKey::N},
    {"KeyM", PcKey::M},
    {"Comma", PcKey::Comma},
    {"Period", PcKey::Period},
    {"Slash", PcKey::Slash},
    {"ShiftRight", PcKey::RightShift},
    {"NumpadMultiply", PcKey::KpMultiply},
    {"AltLeft", PcKey::Alt},
    {"Space", PcKey::Space},
    {"CapsLock", PcKey::CapsLock},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"NumLock", PcKey::NumLock},
    {"ScrollLock", PcKey::ScrollLock},
    {"Numpad7", PcKey::Kp7},
    {"Numpad8", PcKey::Kp8},
    {"Numpad9", PcKey::Kp9},
    {"NumpadSubtract", PcKey::KpMinus},
    {"Numpad4", PcKey::Kp4},
    {"Numpad5", PcKey::Kp5},
    {"Numpad6", PcKey::Kp6},
    {"NumpadAdd", PcKey::KpPlus},
    {"Numpad1", PcKey::Kp1},
    {"Numpad2", PcKey::Kp2},
    {"Numpad3", PcKey::Kp3},
    {"Numpad0", PcKey::Kp0},
    {"NumpadDecimal", PcKey::KpPeriod},
    // The ISO keyboard's key right of the left Shift.
    {"IntlBackslash", PcKey::IntlBackslash},
    {"F11", PcKey::F11},
    {"F12", PcKey::F12},
    {"NumpadEnter", PcKey::GreyEnter},
    {"ControlRight", PcKey::GreyCtrl},
    {"NumpadDivide", PcKey::GreySlash},
    {"AltRight", PcKey::GreyAlt},
    {"Home", PcKey::GreyHome},
    {"ArrowUp", PcKey::GreyUp},
    {"PageUp", PcKey::GreyPgUp},
    {"ArrowLeft", PcKey::GreyLeft},
    {"ArrowRight", PcKey::GreyRight},
    {"End", PcKey::GreyEnd},
    {"ArrowDown", PcKey::GreyDown},
    {"PageDown", PcKey::GreyPgDn},
    {"Insert", PcKey::GreyInsert},
    {"Delete", PcKey::GreyDelete},
    // Meta is the Windows key; older browsers call it OS.
    {"MetaLeft", PcKey::GreyLeftWin},
    {"OSLeft", PcKey::GreyLeftWin},
    {"MetaRight", PcKey::GreyRightWin},
    {"OSRight", PcKey::GreyRightWin},
    {"ContextMenu", PcKey::GreyMenu},
    {"PrintScreen", PcKey::PrintScreen},
    {"Pause", PcKey::Pause},
};

// Two lower-case hex digits a byte with single spaces between, so the bytes e0 and 48 give "e0
// 48".
std::string hexBytes(const common::KeyBytes& bytes) {
    if (bytes.count == 0) {
        // A word rather than an empty string, so that the press / release comment in the script
        // still reads when one side sends no bytes.
        return "nothing";
    }
    std::string text;
    for (const uint8_t b : bytes) {
        // Room for the longest piece: a space, two digits and the terminating NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02x", text.empty() ? "" : " ", b);
        text += hex;
    }
    return text;
}

}  // namespace

// The span looks onto a constant array that lasts as long as the program, so callers may keep it
// and have nothing to free.
std::span<const DomKey> domKeys() { return DOM_KEYS; }

// A linear search by exact, case-sensitive match: "KeyA" is found, "keya" gives None.
common::PcKey pcKeyOfDomCode(std::string_view code) {
    for (const DomKey& k : DOM_KEYS) {
        if (k.code == code) {
            return k.key;
        }
    }
    return PcKey::None;
}

std::string keymapJs() {
    std::string js =
        "// keymap.js, written by the web build (src/frontend/web/keymap_js.cpp)\n"
        "// from the PC key table (src/frontend/common/pc_keys.h) and the host keys\n"
        "// (src/frontend/common/host_keys.h): edit those, not this.\n"
        "//\n"
        "// Key positions (KeyboardEvent.code: the key's place on a US keyboard\n"
        "// whatever the layout) to the module's PC keys, the numbers sb_kit_key\n"
        "// takes.  Each line gives the key's name and the set-1 bytes it sends,\n"
        "// on press / on release.\n"
        "\n"
        "const KEYS = new Map([\n";
    // The code goes between single quotes unescaped, so a row's code must hold no quote or
    // backslash. The key's name and bytes follow // and must stay on that one line.
    for (const DomKey& k : DOM_KEYS) {
        js += "  ['" + std::string(k.code) + "', " + std::to_string(static_cast<unsigned>(k.key)) + "],  // " +
              std::string(common::pcKeyName(k.key)) + ": " + hexBytes(common::pcKeyBytes(k.key, true)) + " / " +
              hexBytes(common::pcKeyBytes(k.key, false)) + "\n";
    }
    js +=
        "]);\n"
        "\n"
        "// The PC key at code; 0 for a key the PC keyboard does not have.\n"
        "export function pcKey(code) {\n"
        "  return KEYS.get(code) ?? 0;\n"
        "}\n"
        "\n"
        "// What sb_kit_host_action answers: the host key's action.\n"
        "export const HOST_ACTION = Object.freeze({\n";
    // Needs the actions numbered from 0 without gaps and Count last. Each name is written as a
    // bare property name, so it must be one JavaScript accepts unquoted.
    for (size_t i = 0; i < static_cast<size_t>(common::HostAction::Count); ++i) {
        js += "  " + std::string(common::hostActionName(static_cast<common::HostAction>(i))) + ": " +
              std::to_string(i) + ",\n";
    }
    // The neighbouring literals join before any + is applied, so each + has a std::string on one
    // side.
    js +=
        "});\n"
        "\n"
        "// The modifier bits sb_kit_host_action takes.\n"
        "export const HOST_ALT = " + std::to_string(common::HOST_ALT) + ";\n"
        "export const HOST_CTRL = " + std::to_string(common::HOST_CTRL) + ";\n"
        "\n"
        "// Each PC key's name by its number, as a recording's key lines name it\n"
        "// (the page's own recordings, recorder.js); '' for none.\n"
        "export const KEY_NAMES = Object.freeze([\n";
    // The script finds a name by its place in the array, so every number below PC_KEY_COUNT gets
    // an entry. None is written as '' and not skipped, since leaving it out would move each later
    // name down by one.
    for (size_t i = 0; i < common::PC_KEY_COUNT; ++i) {
        const PcKey key = static_cast<PcKey>(i);
        js += "  '" + std::string(key == PcKey::None ? "" : common::pcKeyName(key)) + "',\n";
    }
    js += "]);\n";
    return js;
}

}  // namespace webfront
