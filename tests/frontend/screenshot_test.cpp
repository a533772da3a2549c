/*
 * Checks the PNG pictures written of the VGA frame by reading each file back and comparing it with
 * the frame and DAC still in pc::vga. The fixture fills both with known patterns; a test then
 * writes a file into the scratch directory with writeFramePng, and readPng gives its pixels as RGB
 * or as raw indices. Expected colours are worked out from pc::vga after the write, so a test that
 * changes the device has to do it before writing. Two files are also pinned byte for byte, and bad
 * scales and paths have to be refused with an error.
 */
#include "frontend/common/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/machine.h"
#include "support/png_read.h"
#include "util/fnv1a.h"

namespace {

class Screenshot : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Mode 13h is 320 by 200 with one byte a pixel, which gives the 64000 pixels the tests
        // expect.
        pc::setVideoMode(0x13);
        // A DAC with every component used, and a frame with every index.
        for (int i = 0; i < 256; ++i) {
            // Components have 6 bits, hence the masks. The three run differently so that swapped
            // channels show: entry 1 is 1, 7, 62. The colours repeat every 64 entries, so an index
            // that is off by 64 shows only where indices are compared.
            pc::vga.dac[i][0] = static_cast<uint8_t>(i & 63);
            pc::vga.dac[i][1] = static_cast<uint8_t>((i * 7) & 63);
            pc::vga.dac[i][2] = static_cast<uint8_t>(63 - (i & 63));
        }
        for (int i = 0; i < pc::FRAME_BYTES; ++i) {
            // As 31 is odd, any 256 neighbouring pixels of a row hold all 256 indices, and the row
            // number shifts each row: pixel 0 holds 0, pixel 1 holds 31 and pixel 320 holds 193.
            pc::vga.frame[i] = static_cast<uint8_t>((i * 31 + i / 320) & 0xFF);
        }
    }
};

TEST_F(Screenshot, RgbPixelsAreTheFrameThroughTheDac) {
    const std::string path = scratchDir() + "/shot.png";
    std::string error;
    ASSERT_TRUE(common::writeFramePng(path, false, error)) << error;
    const Picture pic = readPng(path, true);
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 200);
    EXPECT_EQ(pic.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(pic.rgb.size(), 64000u * 3);
    // Counted and checked once, so that a wrong palette gives one failure and not up to 192000.
    int mismatches = 0;
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        const uint8_t* c = pc::vga.dac[pc::vga.frame[i]];
        for (int k = 0; k < 3; ++k) {
            // 6 bits widened to 8: 63 becomes 255, 0 stays 0.
            const uint8_t expected = static_cast<uint8_t>((c[k] << 2) | (c[k] >> 4));
            mismatches += pic.rgb[static_cast<size_t>(i) * 3 + static_cast<size_t>(k)] != expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Screenshot, PalettedPictureKeepsTheIndicesAndTheDacColours) {
    const std::string path = scratchDir() + "/shot8.png";
    std::string error;
    ASSERT_TRUE(common::writeFramePng(path, true, error)) << error;
    const Picture pic = readPng(path, false);
    EXPECT_EQ(pic.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(pic.indices.size(), 64000u);
    EXPECT_TRUE(std::equal(pic.indices.begin(), pic.indices.end(), pc::vga.frame));
    // The same file read again as RGB: the indices alone would match even with a wrong palette in
    // the file.
    const Picture expanded = readPng(path, true);
    // This pixel holds index 13, whose DAC entry is 13, 27, 50: three different values, so the
    // order of the channels is checked too.
    const uint8_t index = pc::vga.frame[12345];
    uint8_t rgb[3];
    pc::dacRgb8(index, rgb);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 0], rgb[0]);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 1], rgb[1]);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 2], rgb[2]);
}

TEST_F(Screenshot, ThePixelMaskAppliesAsTheDacDoes) {
    // Set before the write: the mask is ANDed with each index ahead of the DAC, so only entries 0
    // to 15 can show.
    pc::vga.pixelMask = 0x0F;
    const std::string path = scratchDir() + "/masked.png";
    std::string error;
    ASSERT_TRUE(common::writeFramePng(path, false, error)) << error;
    const Picture pic = readPng(path, true);
    ASSERT_EQ(pic.rgb.size(), 64000u * 3);
    // Pixel 0 holds index 0, which the mask leaves as it is; pixel 1 holds 31 and has to show
    // entry 15.
    for (int i : {0, 1, 777, 63999}) {
        uint8_t rgb[3];
        pc::dacRgb8(pc::vga.frame[i] & 0x0F, rgb);
        EXPECT_EQ(pic.rgb[static_cast<size_t>(i) * 3], rgb[0]) << i;
        EXPECT_EQ(pic.rgb[static_cast<size_t>(i) * 3 + 2], rgb[2]) << i;
    }
}

// Scaled and with aspect: every picture pixel is the frame pixel it lies
// in (whole squares, no blending), and pHYs is there with aspect alone.
struct LookCase {
    const char* name;
    // The rows give it in the order indexed, scale, aspect.
    common::PngLook look;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

// Screenshot already has gtest's Test as a base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class ScreenshotLook : public Screenshot, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ScreenshotLook, EachFramePixelIsAWholeSquareAndPhysSaysTheAspect) {
    const common::PngLook look = GetParam().look;
    const std::string path = scratchDir() + "/look.png";
    std::string error;
    ASSERT_TRUE(common::writeFramePng(path, look, error)) << error;
    const Picture pic = readPng(path, !look.indexed);
    const int s = static_cast<int>(look.scale);
    ASSERT_EQ(pic.width, 320 * s);
    ASSERT_EQ(pic.height, 200 * s);
    EXPECT_EQ(pic.colourType, look.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
    const int bytes = look.indexed ? 1 : 3;
    const std::vector<uint8_t>& data = look.indexed ? pic.indices : pic.rgb;
    ASSERT_EQ(data.size(), static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * bytes);
    size_t mismatches = 0;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            // Integer division finds the frame pixel: at scale 3 the picture's x 4, y 5 lies in
            // frame pixel x 1, y 1, which is byte 321.
            const uint8_t index = pc::vga.frame[(y / s) * 320 + x / s];
            const uint8_t* got = &data[(static_cast<size_t>(y) * static_cast<size_t>(pic.width) + x) * bytes];
            if (look.indexed) {
                mismatches += got[0] != index;
            } else {
                uint8_t rgb[3];
                pc::dacRgb8(index, rgb);
                mismatches += got[0] != rgb[0] || got[1] != rgb[1] || got[2] != rgb[2];
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // With pixels 1.2 times as tall as wide, 320 by 200 is shown in the shape of 320 by 240, which
    // is 4:3. The picture keeps its pixel count and only this chunk tells the viewer.
    EXPECT_EQ(pic.hasPhys, look.aspect);
    if (look.aspect) {
        // 6 pixels a unit across, 5 down: each pixel 1.2 times as tall as wide.
        EXPECT_EQ(pic.physX, 6u);
        EXPECT_EQ(pic.physY, 5u);
        // With no unit named, the two numbers are a ratio and not a size in print.
        EXPECT_EQ(pic.physUnit, PNG_RESOLUTION_UNKNOWN);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, ScreenshotLook,
                         ::testing::Values(LookCase{"RgbAtOne", {false, 1, false}},
                                           LookCase{"PalettedAtOne", {true, 1, false}},
                                           LookCase{"RgbAtOneWithAspect", {false, 1, true}},
                                           LookCase{"RgbAtThreeWithAspect", {false, 3, true}},
                                           LookCase{"PalettedAtTwo", {true, 2, false}},
                                           LookCase{"PalettedAtSixteenWithAspect", {true, 16, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Scale 1 without aspect is the picture written before there were scales
// or pHYs: its bytes are pinned (those of the writer as it was then, for
// this fixture's frame).
TEST_F(Screenshot, AtScaleOneWithoutAspectTheBytesAreAsBefore) {
    struct Pin {
        bool indexed;
        size_t size;
        uint64_t hash;
    };
    for (const Pin& pin : {Pin{false, 1916, 0xca0c9c6013382c3dull}, Pin{true, 1793, 0x3e0e9781e8d19534ull}}) {
        // Both pins use one path, the shorter file second, so bytes left over from the first would
        // show in the size.
        const std::string path = scratchDir() + "/plain.png";
        std::string error;
        ASSERT_TRUE(common::writeFramePng(path, common::PngLook{pin.indexed, 1, false}, error)) << error;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes;
        // The character is kept as an int, so a byte of FFh is not taken for EOF.
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
        EXPECT_EQ(bytes.size(), pin.size) << "indexed " << pin.indexed;
        EXPECT_EQ(fnv1a(bytes.data(), bytes.size()), pin.hash) << "indexed " << pin.indexed;
    }
}

TEST_F(Screenshot, AScaleOutsideOneToSixteenIsOneLineAndNoFile) {
    // The nearest scales outside the range; 1 and 16 themselves are written in the looks above.
    for (const uint32_t scale : {0u, 17u}) {
        const std::string path = scratchDir() + "/bad" + std::to_string(scale) + ".png";
        std::string error;
        EXPECT_FALSE(common::writeFramePng(path, common::PngLook{false, scale, false}, error)) << scale;
        EXPECT_EQ(error, path + ": a screenshot is written at scale 1 to 16");
        EXPECT_FALSE(std::filesystem::exists(path)) << scale;
    }
}

TEST_F(Screenshot, AnUnwritablePathIsReportedAndLeavesNothing) {
    const std::string path = scratchDir() + "/no/such/dir/shot.png";
    std::string error;
    EXPECT_FALSE(common::writeFramePng(path, false, error));
    // Only the path is looked for, since the rest of the message may be the system's.
    EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace
