#include "frontend/common/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/machine.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    int colourType = -1;
    std::vector<uint8_t> rgb;      // expanded to 8-bit RGB
    std::vector<uint8_t> indices;  // for a paletted file
};

// Decodes the open file into pic; false when libpng gave up on it.  The
// setjmp lives in this frame alone, and nothing of this frame that changes
// after it is read once libpng jumps back: the picture is the caller's,
// reached through a reference that never changes, and the file is opened
// and closed by the caller, once, whichever way this returns.
bool decodePng(std::FILE* f, bool expand, Picture& pic) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    pic.colourType = png_get_color_type(png, info);
    if (expand) {
        png_set_palette_to_rgb(png);
    }
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t>& out = expand ? pic.rgb : pic.indices;
    out.resize(rowBytes * static_cast<size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        png_read_row(png, out.data() + rowBytes * static_cast<size_t>(y), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Picture readPng(const std::string& path, bool expand) {
    Picture pic;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return pic;
    }
    const bool decoded = decodePng(f, expand, pic);
    std::fclose(f);
    if (!decoded) {
        ADD_FAILURE() << "libpng failed on " << path;
        return Picture{};
    }
    return pic;
}

class Screenshot : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        pc::setVideoMode(0x13);
        // A DAC with every component used, and a frame with every index.
        for (int i = 0; i < 256; ++i) {
            pc::vga.dac[i][0] = static_cast<uint8_t>(i & 63);
            pc::vga.dac[i][1] = static_cast<uint8_t>((i * 7) & 63);
            pc::vga.dac[i][2] = static_cast<uint8_t>(63 - (i & 63));
        }
        for (int i = 0; i < pc::FRAME_BYTES; ++i) {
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
    const Picture expanded = readPng(path, true);
    const uint8_t index = pc::vga.frame[12345];
    uint8_t rgb[3];
    pc::dacRgb8(index, rgb);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 0], rgb[0]);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 1], rgb[1]);
    EXPECT_EQ(expanded.rgb[12345 * 3 + 2], rgb[2]);
}

TEST_F(Screenshot, ThePixelMaskAppliesAsTheDacDoes) {
    pc::vga.pixelMask = 0x0F;
    const std::string path = scratchDir() + "/masked.png";
    std::string error;
    ASSERT_TRUE(common::writeFramePng(path, false, error)) << error;
    const Picture pic = readPng(path, true);
    ASSERT_EQ(pic.rgb.size(), 64000u * 3);
    for (int i : {0, 1, 777, 63999}) {
        uint8_t rgb[3];
        pc::dacRgb8(pc::vga.frame[i] & 0x0F, rgb);
        EXPECT_EQ(pic.rgb[static_cast<size_t>(i) * 3], rgb[0]) << i;
        EXPECT_EQ(pic.rgb[static_cast<size_t>(i) * 3 + 2], rgb[2]) << i;
    }
}

TEST_F(Screenshot, AnUnwritablePathIsReportedAndLeavesNothing) {
    const std::string path = scratchDir() + "/no/such/dir/shot.png";
    std::string error;
    EXPECT_FALSE(common::writeFramePng(path, false, error));
    EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace
