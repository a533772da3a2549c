#include "frontend/common/gif_recorder.h"

#include <gif_lib.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "support/machine.h"

namespace {

constexpr uint64_t MS = 1000000;

struct Slurped {
    int images = -1;
    std::vector<int> delays;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<bool> localMap;
    std::vector<uint8_t> globalFirstColour;
};

Slurped slurp(const std::string& path) {
    Slurped s;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return s;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "DGifSlurp failed: " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return s;
    }
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    s.images = gif->ImageCount;
    if (gif->SColorMap != nullptr) {
        const GifColorType& c = gif->SColorMap->Colors[0];
        s.globalFirstColour = {c.Red, c.Green, c.Blue};
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
        s.delays.push_back(gcb.DelayTime);
        const SavedImage& img = gif->SavedImages[i];
        s.pixels.emplace_back(img.RasterBits, img.RasterBits + 64000);
        s.localMap.push_back(img.ImageDesc.ColorMap != nullptr);
    }
    DGifCloseFile(gif, &error);
    return s;
}

class GifRecording : public MachineTest {
protected:
    void paint(uint8_t colour) { std::memset(pc::vga.frame, colour, pc::FRAME_BYTES); }
};

TEST_F(GifRecording, EveryFrameGoesInWithItsPixels) {
    const std::string path = scratchDir() + "/run.gif";
    std::string error;
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    for (int k = 0; k < 5; ++k) {
        paint(static_cast<uint8_t>(10 + k));
        pc::vga.frame[k * 321] = 200;
        common::gifAddFrame(static_cast<uint64_t>(k) * 20 * MS);
    }
    ASSERT_TRUE(common::gifFinish(100 * MS, error)) << error;
    EXPECT_FALSE(common::gifRecording());
    const Slurped s = slurp(path);
    ASSERT_EQ(s.images, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.pixels[k][0 == k ? 1 : 0], 10 + k);
        EXPECT_EQ(s.pixels[k][k * 321], 200);
        EXPECT_EQ(s.delays[k], 2);
    }
}

TEST_F(GifRecording, DelaysAccumulateSoTheRunKeepsItsPace) {
    // 70 frames a second: 1/70 s is 1.43 centiseconds; the delays must add
    // up to the whole second, not to 70 x 1.
    const std::string path = scratchDir() + "/pace.gif";
    std::string error;
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    for (uint64_t k = 0; k < 70; ++k) {
        common::gifAddFrame(k * pc::NANOS_PER_SECOND / 70);
    }
    ASSERT_TRUE(common::gifFinish(pc::NANOS_PER_SECOND, error)) << error;
    const Slurped s = slurp(path);
    ASSERT_EQ(s.images, 70);
    EXPECT_EQ(std::accumulate(s.delays.begin(), s.delays.end(), 0), 100);
    for (size_t k = 0; k < s.delays.size(); ++k) {
        EXPECT_TRUE(s.delays[k] == 1 || s.delays[k] == 2) << k << ": " << s.delays[k];
        // After every frame the played time is within half a centisecond of the run's.
        const int played = std::accumulate(s.delays.begin(), s.delays.begin() + static_cast<long>(k) + 1, 0);
        EXPECT_NEAR(played, (static_cast<double>(k) + 1) * 100.0 / 70.0, 0.5) << k;
    }
}

TEST_F(GifRecording, ColoursComeFromTheDacAndAChangedDacGetsItsOwnTable) {
    const std::string path = scratchDir() + "/dac.gif";
    std::string error;
    pc::vga.dac[0][0] = 63;  // first frame: colour 0 is red
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    common::gifAddFrame(0);
    common::gifAddFrame(10 * MS);  // same DAC
    pc::vga.dac[0][0] = 0;
    pc::vga.dac[0][2] = 63;
    common::gifAddFrame(20 * MS);  // colour 0 now blue
    ASSERT_TRUE(common::gifFinish(30 * MS, error)) << error;
    const Slurped s = slurp(path);
    ASSERT_EQ(s.images, 3);
    EXPECT_EQ(s.globalFirstColour, (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(s.localMap, (std::vector<bool>{false, false, true}));
}

TEST_F(GifRecording, ARunWithNoFrameStillGivesAPicture) {
    const std::string path = scratchDir() + "/empty.gif";
    std::string error;
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    ASSERT_TRUE(common::gifFinish(50 * MS, error)) << error;
    const Slurped s = slurp(path);
    EXPECT_EQ(s.images, 1);
}

TEST_F(GifRecording, AFileThatCannotBeCreatedIsReported) {
    const std::string path = scratchDir() + "/missing/dir/x.gif";
    std::string error;
    EXPECT_FALSE(common::gifStart(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(common::gifRecording());
}

}  // namespace
