// The video writer of a build configured without FFmpeg's libraries: MP4
// and WebM are refused with one line (captureSettingsFault says so before
// anything opens; this is what a caller that asks anyway meets).
#include "frontend/common/video_writer.h"

namespace common {

struct VideoWriter::State {};

bool videoBuilt() { return false; }

VideoWriter::VideoWriter() : state(std::make_unique<State>()) {}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::start(const std::string& target, const VideoSettings&, std::string& error) {
    error = target + ": this build writes no video (FFmpeg's libraries were missing when it was configured)";
    return false;
}

bool VideoWriter::addFrame(const ShownFrame&) { return false; }

bool VideoWriter::finish(std::string& error) {
    error = "no video is being written";
    return false;
}

void VideoWriter::abandon() {}

uint32_t VideoWriter::frames() const { return 0; }

bool VideoWriter::failed() const { return true; }

}  // namespace common
