// The animated PNG writer: the delays in whole milliseconds from the
// frame's slot, every frame read back exactly (indexed, a palette that
// changes within 256 colours, more than 256 turning the file truecolour),
// the scale and the aspect, the refusals, and the bytes of a run pinned.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "frontend/common/apng_writer.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/headless/script.h"
#include "frontend/session/session.h"
#include "frontend/session/state_hash.h"
#include "sim/test_bodies.h"
#include "support/apng_reader.h"
#include "support/machine.h"
#include "support/temporaries.h"

namespace {

namespace fs = std::filesystem;

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
using common::ApngSettings;
using common::ApngWriter;
using common::ShownFrame;

std::string scratch(const std::string& name) {
    // A folder for each test: ctest runs them side by side.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(t->test_suite_name()) + "." + t->name();
    std::replace(test.begin(), test.end(), '/', '_');
    const fs::path dir = fs::path(SOFTBODY_BINARY_DIR) / "test-scratch" / "apng" / test;
    fs::create_directories(dir);
    return (dir / name).string();
}

// A frame of stripes: pixel (x, y) shows entry (x / 2 + 7 y + shift) % kinds,
// entry i coloured (i * 9 + hue, 255 - i, i * 3).
ShownFrame stripes(int kinds, int shift, int hue) {
    ShownFrame f{};
    for (int y = 0; y < pc::FRAME_HEIGHT; ++y) {
        for (int x = 0; x < pc::FRAME_WIDTH; ++x) {
            f.index[y * pc::FRAME_WIDTH + x] = static_cast<uint8_t>((x / 2 + 7 * y + shift) % kinds);
        }
    }
    for (int i = 0; i < 256; ++i) {
        f.colour[i][0] = static_cast<uint8_t>(i * 9 + hue);
        f.colour[i][1] = static_cast<uint8_t>(255 - i);
        f.colour[i][2] = static_cast<uint8_t>(i * 3);
    }
    return f;
}

// The frame as the file should show it at a scale: RGB, each pixel a square.
std::vector<uint8_t> rgbOf(const ShownFrame& f, int scale = 1) {
    const int w = pc::FRAME_WIDTH * scale;
    std::vector<uint8_t> out(static_cast<size_t>(w) * pc::FRAME_HEIGHT * scale * 3);
    for (int y = 0; y < pc::FRAME_HEIGHT * scale; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = f.colour[f.index[(y / scale) * pc::FRAME_WIDTH + x / scale]];
            std::copy(c, c + 3, out.begin() + (static_cast<size_t>(y) * w + x) * 3);
        }
    }
    return out;
}

Apng writeAndRead(const std::string& path, const std::vector<ShownFrame>& frames, ApngSettings settings = {}) {
    ApngWriter w;
    std::string error;
    EXPECT_TRUE(w.start(path, settings, error)) << error;
    for (const ShownFrame& f : frames) {
        EXPECT_TRUE(w.addFrame(f));
    }
    EXPECT_TRUE(w.finish(error)) << error;
    return readApng(readWholeFile(path));
}

TEST(FrameStartMillis, RoundsEachSlotToTheNearestMillisecond) {
    // 14, 15, 14, 14, 14, 15, 14: seven frames in exactly 100 ms.
    std::vector<uint64_t> starts;
    for (uint64_t k = 0; k <= 7; ++k) {
        starts.push_back(common::frameStartMillis(k, 70));
    }
    EXPECT_EQ(starts, (std::vector<uint64_t>{0, 14, 29, 43, 57, 71, 86, 100}));
    EXPECT_EQ(common::frameStartMillis(42000, 70), 600000u);  // ten minutes, no drift
    EXPECT_EQ(common::frameStartMillis(1, 60), 17u);          // 16.67 up
    EXPECT_EQ(common::frameStartMillis(1, 2000), 1u);         // a half rounds up
}

TEST(ApngWriter, EveryFrameReadsBackWithItsDelay) {
    std::vector<ShownFrame> frames;
    for (int k = 0; k < 15; ++k) {
        frames.push_back(stripes(40, k / 2, 0));  // every other frame the same as the one before
    }
    const Apng a = writeAndRead(scratch("delays.png"), frames);
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.colourType, 3);
    EXPECT_EQ(a.width, 320u);
    EXPECT_EQ(a.height, 200u);
    ASSERT_EQ(a.frames.size(), 15u);
    uint32_t total = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.frames[k].delayDen, 1000u);
        EXPECT_EQ(a.frames[k].delayNum, common::frameStartMillis(k + 1, 70) - common::frameStartMillis(k, 70));
        EXPECT_EQ(a.frames[k].rgb, rgbOf(frames[k]));
        total += a.frames[k].delayNum;
    }
    EXPECT_EQ(total, common::frameStartMillis(15, 70));
}

// Palettes that change: within 256 colours in all the file stays indexed;
// past them it turns truecolour, the frames before the change included.
struct PaletteCase {
    const char* name;
    int kinds;         // entries a frame shows
    int hueStep;       // how the colours move from frame to frame
    int frames;
    int colourType;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class ApngPalette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ApngPalette, EveryPixelIsTheColourTheDacGaveIt) {
    const PaletteCase& c = GetParam();
    std::vector<ShownFrame> frames;
    for (int k = 0; k < c.frames; ++k) {
        frames.push_back(stripes(c.kinds, k, k * c.hueStep));
    }
    const Apng a = writeAndRead(scratch(std::string(c.name) + ".png"), frames);
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.colourType, c.colourType);
    ASSERT_EQ(a.frames.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(a.frames[k].rgb, rgbOf(frames[k])) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, ApngPalette,
                         ::testing::Values(PaletteCase{"OnePalette", 200, 0, 6, 3},
                                           // 4 colours moved by 1 each frame: 4 + 9 = 13 in all
                                           PaletteCase{"ChangesWithinTheLimit", 4, 1, 10, 3},
                                           // 256 in the first frame, new ones from the second
                                           PaletteCase{"FullPaletteThatChanges", 256, 1, 4, 2},
                                           // 100 new colours a frame: the third brings the 257th
                                           PaletteCase{"PastTheLimitLater", 100, 100, 5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApngWriter, ScaleMakesSquaresAndAspectWritesPhys) {
    const std::vector<ShownFrame> frames = {stripes(7, 0, 0), stripes(7, 1, 0)};
    const Apng a = writeAndRead(scratch("scaled.png"), frames, ApngSettings{3, true, 70});
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.width, 960u);
    EXPECT_EQ(a.height, 600u);
    EXPECT_TRUE(a.hasPhys);
    EXPECT_EQ(a.physX, 6u);  // 6 pixels a unit across, 5 down: each 1.2 times as tall
    EXPECT_EQ(a.physY, 5u);
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.frames[1].rgb, rgbOf(frames[1], 3));
    EXPECT_FALSE(writeAndRead(scratch("square.png"), frames).hasPhys);
}

TEST(ApngWriter, RefusesWhatItCannotWriteAndLeavesNothing) {
    ApngWriter w;
    std::string error;
    EXPECT_FALSE(w.start("/dev/null", ApngSettings{}, error));
    EXPECT_EQ(error, "/dev/null: an animated PNG is written into a file, not a stream");
    EXPECT_FALSE(w.start(scratch("big.png"), ApngSettings{17, false, 70}, error));
    EXPECT_EQ(error, scratch("big.png") + ": an animated PNG is written at scale 1 to 16");
    // No frame: not an animation, and not left behind.
    const std::string empty = scratch("empty.png");
    fs::remove(empty);
    ASSERT_TRUE(w.start(empty, ApngSettings{}, error)) << error;
    EXPECT_FALSE(w.finish(error));
    EXPECT_EQ(error, empty + ": no frame to write");
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(temporariesIn(fs::path(empty).parent_path().string()), 0);
}

// A run's animated PNG is the same bytes on every machine and arithmetic:
// 140 frames of a scripted push from a known tick, written through the
// session as --video does.
class ApngOfARun : public MachineTest {};

TEST_F(ApngOfARun, HasThePinnedBytes) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(SOFTBODY_SOURCE_DIR "/data"), 0);
    const std::string path = scratch("run.png");
    session::Config config;
    std::string error;
    ASSERT_TRUE(headless::parseScript("10 mouse 300 -200\n11 buttons 1\n60 buttons 0\n90 key up down\n", "push",
                                      config.events, error))
        << error;
    config.startTicksKnown = true;
    config.startTicks = 123456;
    config.escAfterGiven = true;
    config.escAfter = 140;
    config.videoPath = path;
    session::Session s;
    ASSERT_TRUE(session::open(s, config, session::HEADLESS_HOST, error)) << error;
    int status = 0;
    {
        StdoutCapture quiet;
        status = session::run(s);
    }
    EXPECT_EQ(chdir(here), 0);
    resetSimulation();
    ASSERT_EQ(status, 0);
    const Apng a = readApng(readWholeFile(path));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.frames.size(), 140u);
    uint64_t hash = 0;
    ASSERT_TRUE(session::fileHash(path, hash));
    EXPECT_EQ(headless::hashText(hash), "2dd7272cfbe4764f") << fs::file_size(path) << " bytes";
}

}  // namespace
