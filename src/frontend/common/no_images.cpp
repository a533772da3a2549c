// The picture writers of a build without libpng and giflib (a cross build
// for another machine, or the web page's module without them): every
// request for a PNG or a GIF is refused with one line, so a run that asks
// for one says so and ends with status 1 or 2 instead of writing nothing
// in silence.  So is every capture (animated PNG, MP4, WebM).
#include "frontend/common/capture.h"
#include "frontend/common/gif_recorder.h"
#include "frontend/common/screenshot.h"

namespace common {

bool writeFramePng(const std::string& path, const PngLook&, std::string& error) {
    error = path + ": this build writes no PNG pictures";
    return false;
}

bool writeFramePng(const std::string& path, bool, std::string& error) {
    return writeFramePng(path, PngLook{}, error);
}

bool gifStart(const std::string& path, std::string& error) {
    error = path + ": this build writes no GIF recordings";
    return false;
}

void gifAddFrame(uint64_t) {}

bool gifFinish(uint64_t, std::string&) { return true; }

bool gifRecording() { return false; }

void gifAbandon() {}

struct Capture::Worker {};

std::unique_ptr<Capture> Capture::start(const std::string& path, const CaptureSettings&, std::string& error) {
    error = path + ": this build writes no captures";
    return nullptr;
}

Capture::~Capture() = default;

bool Capture::add(const ShownFrame&) { return false; }

bool Capture::hasRoom() const { return false; }

bool Capture::caughtUp() const { return true; }

bool Capture::failed() const { return true; }

uint32_t Capture::framesAdded() const { return 0; }

const std::string& Capture::path() const {
    static const std::string none;
    return none;
}

const CaptureSettings& Capture::settings() const {
    static const CaptureSettings none;
    return none;
}

bool Capture::finish(std::string& error) {
    error = "this build writes no captures";
    return false;
}

void Capture::abandon() {}

}  // namespace common
