// PNG pictures of the frame memory, coloured through the emulated DAC.
#pragma once

#include <string>

namespace common {

// Writes the 320x200 frame memory as a PNG.  Each pixel goes through the
// DAC's pixel mask and then its DAC entry, the 6-bit components widened to
// 8 bits.  indexed: an 8-bit paletted picture (the pixel bytes with the
// 256 DAC colours); otherwise 8-bit RGB.  Written through util/safe_file.h:
// a file is replaced only when the new one is complete.  False, with a
// one-line reason in error, when it cannot be written.
bool writeFramePng(const std::string& path, bool indexed, std::string& error);

}  // namespace common
