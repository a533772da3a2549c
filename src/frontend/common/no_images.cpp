// The picture writers of a build without libpng and giflib (a cross build
// for another machine, or the web page's module without them): every
// request for a PNG or a GIF is refused with one line, so a run that asks
// for one says so and ends with status 1 or 2 instead of writing nothing
// in silence.
#include "frontend/common/gif_recorder.h"
#include "frontend/common/screenshot.h"

namespace common {

bool writeFramePng(const std::string& path, bool, std::string& error) {
    error = path + ": this build writes no PNG pictures";
    return false;
}

bool gifStart(const std::string& path, std::string& error) {
    error = path + ": this build writes no GIF recordings";
    return false;
}

void gifAddFrame(uint64_t) {}

bool gifFinish(uint64_t, std::string&) { return true; }

bool gifRecording() { return false; }

}  // namespace common
