// Frames of the run as a video, through FFmpeg's libraries: MP4 (H.264,
// libx264) or WebM (VP9, libvpx), at a constant fps frames a second, frame
// k at k / fps seconds.
//
// The picture is 320x200 times a whole-number scale, each frame pixel a
// square of scale x scale (nearest neighbour, made here before the encoder
// sees it, so nothing is blurred).  With aspect the stream's sample aspect
// is 5:6: players show each pixel 1.2 times as tall as it is wide (4:3 in
// all, as on a VGA monitor) without a pixel of the picture stretched.
//
// The colours go to the encoder as yuv420p (BT.709, limited range, as
// players expect), or, lossless (MP4 only), as RGB to libx264rgb at
// quantiser 0: H.264 4:4:4 in its GBR form, which decodes to exactly the
// frames given (a YUV 4:4:4 stream would not: the colour conversion itself
// rounds).
//
// Only in a build with the libraries (SOFTBODY_VIDEO); videoBuilt() tells.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/common/frame_rgb.h"

namespace common {

enum class VideoCodec { H264, Vp9 };

struct VideoSettings {
    VideoCodec codec = VideoCodec::H264;
    uint32_t scale = 1;
    bool aspect = false;
    bool lossless = false;
    uint32_t fps = 70;
};

// This build writes MP4 and WebM.
bool videoBuilt();

class VideoWriter {
public:
    VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter();

    // Opens the encoder (a picture it cannot take is refused here) and
    // starts the file at target through util/safe_file.h; it must be a file
    // (the container is gone back into at the end).  False with one line in
    // error; nothing is left behind then.
    bool start(const std::string& target, const VideoSettings& settings, std::string& error);
    // The next frame.  False once writing has failed (finish tells why).
    bool addFrame(const ShownFrame& frame);
    // The encoder drained, the container closed, the file put in place.
    // False with the reason; nothing is left behind then.
    bool finish(std::string& error);
    void abandon();

    uint32_t frames() const;
    bool failed() const;

    struct State;

private:
    std::unique_ptr<State> state;
};

}  // namespace common
