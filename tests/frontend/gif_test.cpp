/*
 * Paints frames straight into the emulated VGA memory and DAC, has them written as GIF files and
 * decodes those with giflib to check pixels, delays and colour tables. The recorder is one for the
 * process: gifStart opens it, gifAddFrame takes the screen as it stands with a time in
 * nanoseconds, and gifFinish gives the time the last frame ends. A Capture is an object of its
 * own, handed frames without times and spacing them by its fps. The remaining tests cover runs
 * without a frame and files that cannot be created or written in full.
 */
#include "frontend/common/gif_recorder.h"

#include <gif_lib.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include "frontend/common/capture.h"
#include "frontend/common/frame_rgb.h"
#include "support/machine.h"
#include "support/temporaries.h"

namespace {

// A millisecond in nanoseconds, the unit of the recorder's times.
constexpr uint64_t MS = 1000000;

// A decoded GIF. images stays -1 when the file could not be read, so a caller's check of the count
// fails too. Delays are in hundredths of a second, GIF's own unit, and localMap tells which images
// carry a colour table of their own.
struct Slurped {
    int images = -1;
    std::vector<int> delays;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<bool> localMap;
    std::vector<uint8_t> globalFirstColour;
};

// A file that cannot be opened gives an empty string, so two missing files would compare equal;
// the caller checks the size as well.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        // Each image is taken to cover the whole screen, 320 by 200 pixels of one byte. The pixels
        // are copied because DGifCloseFile frees giflib's own.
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
        // 321 is a row and a pixel, so the mark moves down the diagonal: frame k has it at (k, k).
        pc::vga.frame[k * 321] = 200;
        common::gifAddFrame(static_cast<uint64_t>(k) * 20 * MS);
    }
    ASSERT_TRUE(common::gifFinish(100 * MS, error)) << error;
    EXPECT_FALSE(common::gifRecording());
    const Slurped s = slurp(path);
    ASSERT_EQ(s.images, 5);
    for (int k = 0; k < 5; ++k) {
        // Looks at a pixel of the background. In frame 0 the mark sits on pixel 0, so pixel 1 is
        // read there. Frames 20 ms apart, with the end at 100 ms, make each delay 2.
        EXPECT_EQ(s.pixels[k][0 == k ? 1 : 0], 10 + k);
        EXPECT_EQ(s.pixels[k][k * 321], 200);
        EXPECT_EQ(s.delays[k], 2);
    }
}

TEST_F(GifRecording, DelaysAccumulateSoTheRunKeepsItsPace) {
    // 70 frames a second: 1/70 s is 1.43 centiseconds.  Browsers play a
    // delay below 2 as 10, so every other frame is left out; the delays
    // must add up to the whole second, each at least 2.
    const std::string path = scratchDir() + "/pace.gif";
    std::string error;
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    for (uint64_t k = 0; k < 70; ++k) {
        common::gifAddFrame(k * pc::NANOS_PER_SECOND / 70);
    }
    ASSERT_TRUE(common::gifFinish(pc::NANOS_PER_SECOND, error)) << error;
    const Slurped s = slurp(path);
    // With starts rounded to hundredths, the images kept begin at 0, 3, 6, 9, 11, 13, 16 and so
    // on, four in every ten hundredths: about 40 of the 70 frames.
    EXPECT_GE(s.images, 35);
    EXPECT_LE(s.images, 42);
    // The whole second, give or take the last frame's minimum of 2.
    const int total = std::accumulate(s.delays.begin(), s.delays.end(), 0);
    // Frame 69 starts at 98.57, rounded to 99. When it is kept, its minimum delay of 2 ends the
    // file at 101.
    EXPECT_GE(total, 100);
    EXPECT_LE(total, 101);
    for (size_t k = 0; k < s.delays.size(); ++k) {
        EXPECT_TRUE(s.delays[k] == 2 || s.delays[k] == 3) << k << ": " << s.delays[k];
    }
}

TEST_F(GifRecording, ColoursComeFromTheDacAndAChangedDacGetsItsOwnTable) {
    const std::string path = scratchDir() + "/dac.gif";
    std::string error;
    pc::vga.dac[0][0] = 63;  // first frame: colour 0 is red
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    common::gifAddFrame(0);
    common::gifAddFrame(20 * MS);  // same DAC
    // Only the DAC changes here, not a pixel: the third frame must still be written, with a table
    // of its own, while the second shares the global one.
    pc::vga.dac[0][0] = 0;
    pc::vga.dac[0][2] = 63;
    common::gifAddFrame(40 * MS);  // colour 0 now blue
    ASSERT_TRUE(common::gifFinish(60 * MS, error)) << error;
    const Slurped s = slurp(path);
    ASSERT_EQ(s.images, 3);
    EXPECT_EQ(s.globalFirstColour, (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(s.localMap, (std::vector<bool>{false, false, true}));
}

// The recorder writes one image even if no frame was added; a Capture without frames is refused
// instead, as tested further down.
TEST_F(GifRecording, ARunWithNoFrameStillGivesAPicture) {
    const std::string path = scratchDir() + "/empty.gif";
    std::string error;
    ASSERT_TRUE(common::gifStart(path, error)) << error;
    ASSERT_TRUE(common::gifFinish(50 * MS, error)) << error;
    const Slurped s = slurp(path);
    EXPECT_EQ(s.images, 1);
}

// A capture in GIF (a Shift+F12 clip) is the file the run's own recording
// makes of the same frames shown at the clock's frame slots, byte for byte:
// the frames a DAC change and a pixel apart, 70 a second.
TEST_F(GifRecording, ACaptureInGifIsTheRecordersFileOfTheSameFramesAtTheirSlots) {
    const std::string dir = scratchDir();
    constexpr uint64_t FRAMES = 23;
    // Draws frame k from k alone, so the second pass repeats the first exactly: its frame 0 also
    // sets the DAC entry back to 10 after the first pass left it at 50. The fill wipes the
    // previous mark, and the last mark, at 22 * 997 = 21934, is well inside the frame.
    const auto frame = [](uint64_t k) {
        std::memset(pc::vga.frame, static_cast<int>(k % 5), pc::FRAME_BYTES);
        pc::vga.frame[k * 997] = 200;
        pc::vga.dac[1][0] = static_cast<uint8_t>(k < 12 ? 10 : 50);
    };
    std::string error;
    ASSERT_TRUE(common::gifStart(dir + "/recorded.gif", error)) << error;
    for (uint64_t k = 0; k < FRAMES; ++k) {
        frame(k);
        common::gifAddFrame(k * pc::NANOS_PER_SECOND / 70);
    }
    // The end is the slot of the frame that would come next, which gives the last frame its full
    // length.
    ASSERT_TRUE(common::gifFinish(FRAMES * pc::NANOS_PER_SECOND / 70, error)) << error;

    common::CaptureSettings settings;
    settings.format = common::CaptureFormat::Gif;
    settings.fps = 70;
    std::unique_ptr<common::Capture> capture = common::Capture::start(dir + "/captured.gif", settings, error);
    ASSERT_NE(capture, nullptr) << error;
    static common::ShownFrame shown;
    for (uint64_t k = 0; k < FRAMES; ++k) {
        frame(k);
        common::frameAsShown(shown);
        ASSERT_TRUE(capture->add(shown));
    }
    ASSERT_TRUE(capture->finish(error)) << error;

    const std::string recorded = bytesOf(dir + "/recorded.gif");
    EXPECT_GT(recorded.size(), 100u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both binary files.
    EXPECT_TRUE(recorded == bytesOf(dir + "/captured.gif"));
    const Slurped s = slurp(dir + "/captured.gif");
    // Frame k at round(100 k / 70) cs; one under 2 cs after the frame held
    // is left out: 13 of the 23 kept, their delays adding up to 23/70 s.
    EXPECT_EQ(s.images, 13);
    // 23/70 s is 32.86 hundredths, rounded to 33.
    EXPECT_EQ(std::accumulate(s.delays.begin(), s.delays.end(), 0), 33);
}

TEST_F(GifRecording, ACaptureInGifWithNoFrameIsRefusedAndRemoved) {
    const std::string path = scratchDir() + "/none.gif";
    common::CaptureSettings settings;
    settings.format = common::CaptureFormat::Gif;
    std::string error;
    std::unique_ptr<common::Capture> capture = common::Capture::start(path, settings, error);
    ASSERT_NE(capture, nullptr) << error;
    // Starting succeeds, as nothing is known of the frames yet; the refusal comes at the end and
    // must take the file and its temporary with it.
    EXPECT_FALSE(capture->finish(error));
    EXPECT_EQ(error, path + ": the GIF has no frame");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(temporariesIn(scratchDir()), 0);
}

TEST_F(GifRecording, AFileThatCannotBeCreatedIsReported) {
    // The parent folder does not exist, so the start itself has to fail, name the path and leave
    // no recording open.
    const std::string path = scratchDir() + "/missing/dir/x.gif";
    std::string error;
    EXPECT_FALSE(common::gifStart(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(common::gifRecording());
}

// Records 40 frames of noise into path under a 20000-byte file size limit
// (SIGXFSZ ignored) and ends the process: status 0 only when the recording
// failed, said why, and left the old file and no temporary file behind.
[[noreturn]] void recordPastASizeLimit(const std::string& dir, const std::string& path) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process and, with the hard limit lowered too, cannot be raised
    // again without privilege, so this must run in a process of its own. With the signal ignored,
    // a write past the limit fails with an error instead of killing the process.
    const rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool started = common::gifStart(path, error);
    for (int i = 0; started && i < 40; ++i) {
        for (int k = 0; k < pc::FRAME_BYTES; ++k) {
            // Noise compresses badly, so the file is sure to outgrow the limit; plain frames might
            // fit.
            pc::vga.frame[k] = static_cast<uint8_t>((k * 7919 + i * 104729) >> 3);
        }
        common::gifAddFrame(static_cast<uint64_t>(i) * 10 * MS);
    }
    const bool finished = common::gifFinish(400 * MS, error);
    // The death test matches its pattern against what the child writes to stderr.
    std::fprintf(stderr, "%s\n", error.c_str());
    const int temporaries = temporariesIn(dir);
    std::FILE* again = std::fopen(path.c_str(), "rb");
    char old[8] = {};
    const size_t n = again != nullptr ? std::fread(old, 1, sizeof old, again) : 0;
    // The length is tested first: only a short read leaves a zero in the buffer to end the string.
    const bool kept = n == 3 && std::string(old) == "old";
    std::exit(started && !finished && error.rfind(path + ": ", 0) == 0 && temporaries == 0 && kept ? 0 : 1);
}

TEST_F(GifRecording, AFileSizeLimitIsReportedByItsCauseAndCostsNoOldFile) {
    const std::string dir = scratchDir();
    const std::string path = dir + "/old.gif";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
    // The child that EXPECT_EXIT starts takes the size limit and the exit, so the test program
    // itself keeps neither. The old file is written before, by the parent, for the child to find.
    EXPECT_EXIT(recordPastASizeLimit(dir, path), ::testing::ExitedWithCode(0), "old.gif: cannot write: File too large");
}

}  // namespace
