// The keys a front end keeps for itself, and what each asks for.  Neither
// the make nor the break of a host key reaches the program.
//
//   F12        a numbered PNG screenshot
//   Alt+F12    a GIF recording started or stopped
//   Alt+Enter  fullscreen on and off (either Enter)
//   Ctrl+F10   the mouse released, or captured again
//   Ctrl+F5    the program started over
//   Pause      the run paused, and going on again
//
// The program never acts on Pause (its six bytes only flick the Ctrl and
// Num Lock entries of the key table on and off again), so the host may
// take it.  A front end acts on the actions it has; the page, inside a
// browser that keeps F5, F12 and the Ctrl combinations, acts on fullscreen
// alone and lets the others through to the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/common/pc_keys.h"

namespace common {

enum class HostAction : uint8_t { None, Screenshot, RecordingToggle, Fullscreen, MouseToggle, Restart, Pause, Count };

// Modifier bits: either Alt, either Ctrl.
constexpr uint8_t HOST_ALT = 1;
constexpr uint8_t HOST_CTRL = 2;

struct HostKeyRow {
    PcKey key;
    uint8_t modifiers;  // all of these held (others may be too)
    HostAction action;
};

// The first row whose key it is and whose modifiers are all held decides.
inline constexpr HostKeyRow HOST_KEYS[] = {
    {PcKey::F12, HOST_ALT, HostAction::RecordingToggle},
    {PcKey::F12, 0, HostAction::Screenshot},
    {PcKey::Enter, HOST_ALT, HostAction::Fullscreen},
    {PcKey::GreyEnter, HOST_ALT, HostAction::Fullscreen},
    {PcKey::F10, HOST_CTRL, HostAction::MouseToggle},
    {PcKey::F5, HOST_CTRL, HostAction::Restart},
    {PcKey::Pause, 0, HostAction::Pause},
};

// What the key, pressed with these modifiers held, asks of the host; None
// for a key that goes to the program.
HostAction hostAction(PcKey key, uint8_t modifiers);

// The action's name in lowerCamelCase, as the page's scripts spell it
// ("recordingToggle"); empty past the enum.
std::string_view hostActionName(HostAction action);

}  // namespace common
