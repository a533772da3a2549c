// The frame as shown: through the pixel mask, then the DAC widened to 8
// bits.
#include "frontend/common/frame_rgb.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/devices.h"
#include "support/machine.h"

namespace {

class FrameRgb : public MachineTest {};

TEST_F(FrameRgb, EachPixelIsItsMaskedBytesDacEntryInEightBits) {
    pc::vga.dac[0x05][0] = 0x3F;  // 3Fh widens to FFh
    pc::vga.dac[0x05][1] = 0x20;  // 20h to 82h
    pc::vga.dac[0x05][2] = 0x01;  // 01h to 04h
    pc::vga.dac[0x85][0] = 0x11;
    pc::vga.frame[0] = 0x85;
    pc::vga.frame[pc::FRAME_BYTES - 1] = 0x05;
    pc::vga.pixelMask = 0x7F;
    std::vector<uint8_t> rgba(pc::FRAME_BYTES * 4);
    common::frameRgba(rgba.data());
    const std::vector<uint8_t> first(rgba.begin(), rgba.begin() + 4);
    const std::vector<uint8_t> last(rgba.end() - 4, rgba.end());
    EXPECT_EQ(first, (std::vector<uint8_t>{0xFF, 0x82, 0x04, 0xFF}));
    EXPECT_EQ(last, (std::vector<uint8_t>{0xFF, 0x82, 0x04, 0xFF}));

    common::ShownFrame shown;
    common::frameAsShown(shown);
    EXPECT_EQ(shown.index[0], 0x05);
    EXPECT_EQ(shown.colour[0x85][0], 0x45);  // 11h widens to 45h
}

}  // namespace
