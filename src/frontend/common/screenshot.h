// PNG pictures of the frame memory, coloured through the emulated DAC.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The largest screenshot scale: a picture of 5120 x 3200.
constexpr uint32_t SCREENSHOT_MAX_SCALE = 16;

struct PngLook {
    // An 8-bit paletted picture (the pixel bytes with the 256 DAC colours);
    // otherwise 8-bit RGB.
    bool indexed = false;
    // Each frame pixel a square of scale x scale picture pixels (nearest
    // neighbour), 1 to SCREENSHOT_MAX_SCALE.
    uint32_t scale = 1;
    // A pHYs chunk says each pixel is 1.2 times as tall as it is wide (6 by
    // 5 pixels a unit), as on a VGA monitor and as an animated PNG's does;
    // the pixels themselves are not stretched.  Without it no pHYs.
    bool aspect = false;
};

// Writes the 320x200 frame memory as a PNG.  Each pixel goes through the
// DAC's pixel mask and then its DAC entry, the 6-bit components widened to
// 8 bits.  Written through util/safe_file.h: a file is replaced only when
// the new one is complete.  False, with a one-line reason in error, when it
// cannot be written.
bool writeFramePng(const std::string& path, const PngLook& look, std::string& error);
// The same at scale 1, without pHYs.
bool writeFramePng(const std::string& path, bool indexed, std::string& error);

}  // namespace common
