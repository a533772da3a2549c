// The keys a front end keeps for itself, and what each asks for.  Neither
// the make nor the break of a host key reaches the program.
//
//   F12        a numbered PNG screenshot
//   Alt+F12    a capture (or a GIF recording) started or stopped
//   Shift+F12  the last 30 seconds saved as a clip
//   Alt+Enter  fullscreen on and off (either Enter)
//   Ctrl+F10   the mouse released, or captured again
//   Ctrl+F5    the program started over
//   Pause      the run paused, and going on again
//   Alt+Left   the run back one second (each press), going on from there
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

enum class HostAction : uint8_t {
    None,
    Screenshot,
    RecordingToggle,
    Fullscreen,
    MouseToggle,
    Restart,
    Pause,
    Rewind,
    SaveClip,
    Count
};

// Modifier bits: either Alt, either Ctrl, either Shift.
constexpr uint8_t HOST_ALT = 1;
constexpr uint8_t HOST_CTRL = 2;
constexpr uint8_t HOST_SHIFT = 4;

struct HostKeyRow {
    PcKey key;
    uint8_t modifiers;  // all of these held (others may be too)
    HostAction action;
};

// The first row whose key it is and whose modifiers are all held decides.
inline constexpr HostKeyRow HOST_KEYS[] = {
    {PcKey::F12, HOST_ALT, HostAction::RecordingToggle},
    {PcKey::F12, HOST_SHIFT, HostAction::SaveClip},
    {PcKey::F12, 0, HostAction::Screenshot},
    {PcKey::Enter, HOST_ALT, HostAction::Fullscreen},
    {PcKey::GreyEnter, HOST_ALT, HostAction::Fullscreen},
    {PcKey::F10, HOST_CTRL, HostAction::MouseToggle},
    {PcKey::F5, HOST_CTRL, HostAction::Restart},
    {PcKey::Pause, 0, HostAction::Pause},
    {PcKey::GreyLeft, HOST_ALT, HostAction::Rewind},
};

// What the key, pressed with these modifiers held, asks of the host; None
// for a key that goes to the program.
HostAction hostAction(PcKey key, uint8_t modifiers);

// The keys of a replay being viewed.  While a recording plays in a viewer
// these are the viewer's, and every other program key, the mouse and the
// buttons are left out: the user watches until taking over (T), and from
// then on every key is the program's again.
enum class ViewerAction : uint8_t {
    None,
    PlayPause,    // Space
    StepForward,  // .  (paused: one frame on)
    StepBack,     // ,  (paused: one frame back)
    SeekBack,     // Left: a second back
    SeekForward,  // Right: a second on
    Start,        // Home
    End,          // End
    Slower,       // [  (half the speed, down to 1/8)
    Faster,       // ]  (twice the speed, up to 8)
    TakeOver,     // T  (the replay ends, the input is the user's)
    Quit,         // Esc
};

struct ViewerKeyRow {
    PcKey key;
    ViewerAction action;
    bool repeats;      // held down, it acts again at the keyboard's repeat rate
    const char* name;  // as --help and the manual name it
    const char* help;
};

inline constexpr ViewerKeyRow VIEWER_KEYS[] = {
    {PcKey::Space, ViewerAction::PlayPause, false, "Space", "pause, and play on"},
    {PcKey::Period, ViewerAction::StepForward, true, ".", "paused: one frame on"},
    {PcKey::Comma, ViewerAction::StepBack, true, ",", "paused: one frame back"},
    {PcKey::GreyLeft, ViewerAction::SeekBack, true, "Left", "a second back"},
    {PcKey::GreyRight, ViewerAction::SeekForward, true, "Right", "a second on"},
    {PcKey::GreyHome, ViewerAction::Start, false, "Home", "to the start"},
    {PcKey::GreyEnd, ViewerAction::End, false, "End", "to the end"},
    {PcKey::LeftBracket, ViewerAction::Slower, false, "[", "half the speed (down to 1/8)"},
    {PcKey::RightBracket, ViewerAction::Faster, false, "]", "twice the speed (up to 8)"},
    {PcKey::T, ViewerAction::TakeOver, false, "T",
     "take over: the replay ends at this frame and the keys and the\nmouse are yours (until then the program hears none of them)"},
    {PcKey::Esc, ViewerAction::Quit, false, "Esc", "end the run"},
};

// The viewer's row of a key, or null for a key the viewer leaves out.
const ViewerKeyRow* viewerKey(PcKey key);

// The action's name in lowerCamelCase, as the page's scripts spell it
// ("recordingToggle"); empty past the enum.
std::string_view hostActionName(HostAction action);

}  // namespace common
