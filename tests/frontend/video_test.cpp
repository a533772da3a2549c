// The video captures decoded back with FFmpeg's own libraries: a lossless
// MP4 gives exactly the frames given, the yuv420p ones come close, every
// file at a constant 70 frames a second with its sample aspect, and an
// encoder that cannot take the picture is refused with nothing left.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/common/capture.h"
#include "frontend/common/frame_rgb.h"
#include "frontend/common/video_writer.h"
#include "support/temporaries.h"

namespace {

namespace fs = std::filesystem;
using common::ShownFrame;

std::string scratch(const std::string& name) {
    // A folder for each test: ctest runs them side by side.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(t->test_suite_name()) + "." + t->name();
    std::replace(test.begin(), test.end(), '/', '_');
    const fs::path dir = fs::path(SOFTBODY_BINARY_DIR) / "test-scratch" / "video" / test;
    fs::create_directories(dir);
    return (dir / name).string();
}

// A picture that moves and changes its colours: a block sliding over
// stripes, the palette turned a step each frame.
ShownFrame movingFrame(int k) {
    ShownFrame f{};
    for (int y = 0; y < pc::FRAME_HEIGHT; ++y) {
        for (int x = 0; x < pc::FRAME_WIDTH; ++x) {
            const bool block = x >= 4 * k && x < 4 * k + 40 && y >= 60 && y < 120;
            f.index[y * pc::FRAME_WIDTH + x] = static_cast<uint8_t>(block ? 255 : (x / 16 + y / 20) % 12);
        }
    }
    for (int i = 0; i < 256; ++i) {
        f.colour[i][0] = static_cast<uint8_t>(i * 20 + k);
        f.colour[i][1] = static_cast<uint8_t>(200 - i * 7);
        f.colour[i][2] = static_cast<uint8_t>(i * 13);
    }
    return f;
}

std::vector<uint8_t> rgbOf(const ShownFrame& f, int scale) {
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

struct Decoded {
    std::string error;
    std::string codec;
    int width = 0;
    int height = 0;
    AVRational sampleAspect{0, 1};
    AVRational frameRate{0, 1};
    std::vector<int64_t> pts;            // in frames (1/70 s)
    std::vector<std::vector<uint8_t>> rgb;
};

// Every frame of the file as RGB24: from GBR planes (the lossless stream)
// or converted from YUV 4:2:0 by BT.709's limited-range matrix.
Decoded decode(const std::string& path) {
    Decoded d;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        d.error = "cannot open " + path;
        return d;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(c, stream->codecpar);
    avcodec_open2(c, decoder, nullptr);
    d.codec = decoder->name;
    d.width = c->width;
    d.height = c->height;
    d.sampleAspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
    d.frameRate = stream->avg_frame_rate;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&] {
        while (avcodec_receive_frame(c, frame) == 0) {
            std::vector<uint8_t> rgb(static_cast<size_t>(d.width) * d.height * 3);
            for (int y = 0; y < d.height; ++y) {
                for (int x = 0; x < d.width; ++x) {
                    uint8_t* o = rgb.data() + (static_cast<size_t>(y) * d.width + x) * 3;
                    if (frame->format == AV_PIX_FMT_GBRP) {
                        o[0] = frame->data[2][y * frame->linesize[2] + x];
                        o[1] = frame->data[0][y * frame->linesize[0] + x];
                        o[2] = frame->data[1][y * frame->linesize[1] + x];
                    } else {
                        const double Y = (frame->data[0][y * frame->linesize[0] + x] - 16) * 255.0 / 219;
                        const double U = (frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128) * 255.0 / 224;
                        const double V = (frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128) * 255.0 / 224;
                        const double rgbd[3] = {Y + 1.5748 * V, Y - 0.1873 * U - 0.4681 * V, Y + 1.8556 * U};
                        for (int i = 0; i < 3; ++i) {
                            o[i] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, rgbd[i]))));
                        }
                    }
                }
            }
            d.rgb.push_back(std::move(rgb));
            d.pts.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, AVRational{1, 70}));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(c, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(c, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&format);
    return d;
}

bool write(const std::string& path, const common::CaptureSettings& settings, int frames, std::string& error) {
    std::unique_ptr<common::Capture> c = common::Capture::start(path, settings, error);
    if (c == nullptr) {
        return false;
    }
    for (int k = 0; k < frames; ++k) {
        EXPECT_TRUE(c->add(movingFrame(k)));
    }
    return c->finish(error);
}

TEST(LosslessMp4, DecodesToExactlyTheFramesGiven) {
    const std::string path = scratch("lossless.mp4");
    common::CaptureSettings settings;
    settings.format = common::CaptureFormat::Mp4;
    settings.lossless = true;
    settings.scale = 2;
    std::string error;
    ASSERT_TRUE(write(path, settings, 30, error)) << error;
    const Decoded d = decode(path);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.codec, "h264");
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 400);
    ASSERT_EQ(d.rgb.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(d.pts[k], k);
        ASSERT_TRUE(d.rgb[k] == rgbOf(movingFrame(k), 2)) << "frame " << k << " differs";
    }
}

struct LossyCase {
    const char* name;
    common::CaptureFormat format;
    const char* codec;
    bool aspect;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class LossyVideo : public ::testing::TestWithParam<LossyCase> {};

// yuv420p: each pixel within a few levels of its colour (the scale of 2
// keeps every 2x2 chroma block inside one frame pixel), 70 a second,
// every frame at its slot, the aspect as a sample aspect.
TEST_P(LossyVideo, PlaysAtSeventyFramesASecondCloseToTheFrames) {
    const LossyCase& c = GetParam();
    const std::string path = scratch(std::string(c.name) + (c.format == common::CaptureFormat::Mp4 ? ".mp4" : ".webm"));
    common::CaptureSettings settings;
    settings.format = c.format;
    settings.scale = 2;
    settings.aspect = c.aspect;
    std::string error;
    ASSERT_TRUE(write(path, settings, 40, error)) << error;
    const Decoded d = decode(path);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.codec, c.codec);
    EXPECT_EQ(d.frameRate.num * 1, 70 * d.frameRate.den);
    if (c.aspect) {
        // 5:6, or in WebM, which keeps a display width in whole pixels,
        // the width that makes (533 of 640 shown as 533.33 would be).
        const double shown = d.width * av_q2d(d.sampleAspect);
        EXPECT_LT(std::fabs(shown - d.width * 5.0 / 6.0), 1.0) << d.sampleAspect.num << "/" << d.sampleAspect.den;
    } else {
        EXPECT_TRUE(d.sampleAspect.num == 0 || d.sampleAspect.num == d.sampleAspect.den);
    }
    ASSERT_EQ(d.rgb.size(), 40u);
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(d.pts[k], k);
        const std::vector<uint8_t> want = rgbOf(movingFrame(k), 2);
        double sum = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            sum += std::abs(static_cast<int>(want[i]) - static_cast<int>(d.rgb[k][i]));
        }
        EXPECT_LT(sum / static_cast<double>(want.size()), 3.0) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyVideo,
                         ::testing::Values(LossyCase{"Mp4", common::CaptureFormat::Mp4, "h264", false},
                                           LossyCase{"Mp4Aspect", common::CaptureFormat::Mp4, "h264", true},
                                           LossyCase{"WebM", common::CaptureFormat::WebM, "vp9", false},
                                           LossyCase{"WebMAspect", common::CaptureFormat::WebM, "vp9", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoWriter, RefusesWhatTheEncoderCannotTakeAndLeavesNothing) {
    // libvpx takes no time base finer than a billionth of a second.
    common::VideoWriter w;
    std::string error;
    const std::string path = scratch("refused.webm");
    fs::remove(path);
    common::VideoSettings settings;
    settings.codec = common::VideoCodec::Vp9;
    settings.fps = 0x7fffffff;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(w.start(path, settings, error));
    // The one line is the caller's to print: FFmpeg itself says nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, path + ": the VP9 encoder does not take a 320x200 picture at 2147483647 frames a second: "
                            "Invalid argument");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(temporariesIn(fs::path(path).parent_path().string()), 0);
}

}  // namespace
