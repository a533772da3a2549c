/*
 * Answers key lookups by scanning the header's tables from the top, and names the actions.
 */
#include "frontend/common/host_keys.h"

namespace common {

HostAction hostAction(PcKey key, uint8_t modifiers) {
    for (const HostKeyRow& row : HOST_KEYS) {
        // Extra modifiers do not prevent a match, so row order matters: F12 with Alt and Shift (5)
        // meets the Alt row first and toggles the recording. The F12 row with modifiers 0 matches
        // whatever is held and must stay last of the three.
        if (row.key == key && (modifiers & row.modifiers) == row.modifiers) {
            return row.action;
        }
    }
    return HostAction::None;
}

const ViewerKeyRow* viewerKey(PcKey key) {
    for (const ViewerKeyRow& row : VIEWER_KEYS) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view hostActionName(HostAction action) {
    switch (action) {
    case HostAction::None: return "none";
    case HostAction::Screenshot: return "screenshot";
    case HostAction::RecordingToggle: return "recordingToggle";
    case HostAction::Fullscreen: return "fullscreen";
    case HostAction::MouseToggle: return "mouseToggle";
    case HostAction::Restart: return "restart";
    case HostAction::Pause: return "pause";
    case HostAction::Rewind: return "rewind";
    case HostAction::SaveClip: return "saveClip";
    case HostAction::Count: break;
    }
    return "";
}

}  // namespace common
