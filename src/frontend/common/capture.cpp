/*
 * Turns file names and option words into a capture format and decides whether a request can be
 * written, before anything is opened. The extension path and the option path both end in
 * captureFormatNamed, so they accept the same words. captureSettingsFault draws on the build test
 * and the message names below. Nothing here keeps state.
 */
#include "frontend/common/capture.h"

#include <algorithm>
#include <cctype>

#include "frontend/common/apng_writer.h"

namespace common {

namespace {

std::string lower(std::string text) {
    // Through unsigned char, because tolower is undefined for a negative char, which a byte above
    // 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Leaves format untouched when the name matches nothing.
bool captureFormatNamed(const std::string& name, CaptureFormat& format) {
    const std::string n = lower(name);
    if (n == "apng" || n == "png") {
        format = CaptureFormat::Apng;
    } else if (n == "mp4") {
        format = CaptureFormat::Mp4;
    } else if (n == "webm") {
        format = CaptureFormat::WebM;
    } else if (n == "gif") {
        format = CaptureFormat::Gif;
    } else {
        return false;
    }
    return true;
}

bool captureFormatOf(const std::string& path, CaptureFormat& format, std::string& error) {
    // The extension: from the name's last dot, not its first character.
    const size_t name = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    // A dot counts only after the name's first character: "clips.png/run" has its dot at 5 and its
    // name at 10, so no extension, and neither has ".png". "a/b.PNG" gives ".PNG".
    const size_t dot = path.find_last_of('.');
    const std::string ext = dot != std::string::npos && dot > name ? path.substr(dot) : std::string();
    // A bare trailing dot is an extension of size 1 and is refused.
    if (ext.size() > 1 && captureFormatNamed(ext.substr(1), format)) {
        return true;
    }
    error = path + ": " + (ext.empty() ? std::string("no extension") : "the extension " + ext) +
            " names no format: .png or .apng (animated PNG), .mp4, .webm, .gif";
    return false;
}

const char* captureExtension(CaptureFormat format) {
    switch (format) {
    case CaptureFormat::Apng: return "png";
    case CaptureFormat::Mp4: return "mp4";
    case CaptureFormat::WebM: return "webm";
    case CaptureFormat::Gif: return "gif";
    }
    return "";
}

const char* captureTitle(CaptureFormat format) {
    switch (format) {
    case CaptureFormat::Apng: return "an animated PNG";
    case CaptureFormat::Mp4: return "an MP4 video";
    case CaptureFormat::WebM: return "a WebM video";
    case CaptureFormat::Gif: return "a GIF";
    }
    return "";
}

bool captureFormatBuilt(CaptureFormat format) {
#if defined(SOFTBODY_VIDEO)
    constexpr bool video = true;
#else
    constexpr bool video = false;
#endif
#if defined(SOFTBODY_PICTURES)
    constexpr bool pictures = true;
#else
    constexpr bool pictures = false;
#endif
    // GIF falls on the picture side along with APNG.
    return format == CaptureFormat::Mp4 || format == CaptureFormat::WebM ? video : pictures;
}

std::string captureSettingsFault(const std::string& path, const CaptureSettings& s) {
    // GIF is settled first, so neither the build nor the scale range is tested for it.
    if (s.format == CaptureFormat::Gif) {
        if (s.scale != 1 || s.aspect || s.lossless) {
            return path + ": a GIF is written as it always is, 320x200 (no --scale, --aspect or --video-lossless)";
        }
        return {};
    }
    if (!captureFormatBuilt(s.format)) {
        // APNG stands for all the picture writers: when it is built, only MP4 or WebM can have got
        // this far.
        return !captureFormatBuilt(CaptureFormat::Apng)
                   ? path + ": this build writes no captures (it has no picture writers)"
                   : path + ": this build writes no " + captureExtension(s.format) +
                         " (FFmpeg's libraries were missing when it was configured)";
    }
    if (s.lossless && s.format != CaptureFormat::Mp4) {
        return path + ": --video-lossless is for MP4 (H.264 4:4:4)";
    }
    if (s.scale < 1 || s.scale > APNG_MAX_SCALE) {
        return path + ": " + captureTitle(s.format) + " is written at scale 1 to " + std::to_string(APNG_MAX_SCALE);
    }
    return {};
}

}  // namespace common
