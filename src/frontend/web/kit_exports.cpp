// The front-end kit (frontend/common) as the page calls it: keys by their
// PC key numbers (keymap.js gives them) through the tap rule into the
// keyboard (page_keys.h), the host keys, the frame as shown for the page's
// PNG, and the names of the files the page saves.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/frame_rgb.h"
#include "frontend/common/host_keys.h"
#include "frontend/common/output_names.h"
#include "frontend/common/page_keys.h"
#include "frontend/web/web_run.h"

#define SB_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The page's program, as it names its files.
constexpr const char* PROGRAM = "softbody";

common::PageKeys keys(webfront::keyByte);
common::ShownFrame shown;
std::string text;

}  // namespace

// A key pressed (down 1; repeat 1 for a typematic repeat) or let go (down
// 0): its bytes into the keyboard now, or, for a release, once a frame has
// run with the key down.
SB_EXPORT("sb_kit_key") void sbKitKey(uint32_t key, uint32_t down, uint32_t repeat) {
    common::pageKeyEvent(keys, key, down != 0, repeat != 0);
}

// A frame has run (sb_step gave 1): the breaks held for it go into the
// keyboard, ahead of the next frame.
SB_EXPORT("sb_kit_frame_end") void sbKitFrameEnd() { common::pageFrameEnded(keys); }

// What the key, pressed with the modifier bits held (1 Alt, 2 Ctrl), asks
// of the host: a HOST_ACTION of keymap.js, 0 for a key that goes to the
// program.
SB_EXPORT("sb_kit_host_action") uint32_t sbKitHostAction(uint32_t key, uint32_t modifiers) {
    return static_cast<uint32_t>(common::hostAction(common::pageKey(key), static_cast<uint8_t>(modifiers)));
}

// The frame as shown (frontend/common/frame_rgb.h), taken now: each
// pixel's DAC entry through the pixel mask, FRAME_BYTES bytes at the
// address given; sb_kit_shown_colours the 256 entries' 8-bit red, green and
// blue, 768 bytes.
SB_EXPORT("sb_kit_shown_frame") const uint8_t* sbKitShownFrame() {
    common::frameAsShown(shown);
    return shown.index;
}

SB_EXPORT("sb_kit_shown_colours") const uint8_t* sbKitShownColours() { return &shown.colour[0][0]; }

// The name of the page's screenshot after `taken` of them were saved
// (softbody-0001.png first), NUL-terminated, sb_kit_text_length() bytes; it
// stays until the next call.
SB_EXPORT("sb_kit_screenshot_name") const char* sbKitScreenshotName(uint32_t taken) {
    text = common::numberedName(PROGRAM, common::outputNumber(taken), "png");
    return text.c_str();
}

SB_EXPORT("sb_kit_text_length") uint32_t sbKitTextLength() { return static_cast<uint32_t>(text.size()); }
