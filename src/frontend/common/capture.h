// A capture: frames of the run written, one after another, as an animated
// PNG (apng_writer.h), an MP4 or a WebM (video_writer.h) or a GIF (a
// gif_recorder.h GifWriter, frame k at k / fps seconds: a Shift+F12 clip),
// the format chosen by the file's extension.  The run's own GIF (--gif,
// --video of a .gif, Alt+F12 in GIF) is the GIF recorder's, which the
// session runs apart.
//
// The writing is done on a thread of its own: add() hands over a copy of
// the frame (the frame memory and the DAC, 65 KB) and returns, so that the
// frame loop goes on while the frames before are compressed.  At most
// QUEUED_FRAMES wait; add() waits for room when the writer is behind, so
// the memory a capture holds is bounded whatever its length: those frames,
// and the writer's own (one frame of the picture at its scale, and the
// encoder's look-ahead of a few frames).
//
// A capture that fails (a full disk) stops taking frames; finish() then
// says why and the file is removed.  Nothing half-written is ever left
// under the target's name: the file is written under a temporary name
// (util/safe_file.h), removed on failure and on a signal that ends the
// process, and put in place only by finish().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/common/frame_rgb.h"

namespace common {

enum class CaptureFormat { Apng, Mp4, WebM, Gif };

struct CaptureSettings {
    CaptureFormat format = CaptureFormat::Apng;
    uint32_t scale = 1;
    bool aspect = false;
    bool lossless = false;  // MP4 only
    uint32_t fps = 70;
};

// The format a name's extension asks for (.png and .apng, .mp4, .webm,
// .gif; any case).  False with a one-line reason naming the extensions.
bool captureFormatOf(const std::string& path, CaptureFormat& format, std::string& error);
// The format --capture-format names ("apng", "png", "mp4", "webm", "gif").
bool captureFormatNamed(const std::string& name, CaptureFormat& format);
// The extension a numbered capture of the format gets ("png", "mp4"...).
const char* captureExtension(CaptureFormat format);
// The format's name in messages ("an animated PNG", "an MP4 video").
const char* captureTitle(CaptureFormat format);
// This build writes the format (MP4 and WebM need FFmpeg's libraries).
bool captureFormatBuilt(CaptureFormat format);
// A settings' refusal before anything is opened: a GIF takes no scale,
// aspect or lossless; lossless is for MP4; the scale is 1 to 16.  Empty
// when they are fine.
std::string captureSettingsFault(const std::string& path, const CaptureSettings& settings);

constexpr uint32_t QUEUED_FRAMES = 8;

class Capture {
public:
    // Starts writing into path.  Null with one line in error
    // when it cannot be written at all (a refused target, an encoder that
    // does not take the picture).
    static std::unique_ptr<Capture> start(const std::string& path, const CaptureSettings& settings,
                                          std::string& error);
    ~Capture();  // abandons a capture not finished
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The frame goes to the writer; waits while QUEUED_FRAMES wait already.
    // False once the capture has failed.
    bool add(const ShownFrame& frame);
    // A frame can be added without waiting.
    bool hasRoom() const;
    // Every frame added has been written (or the capture failed).
    bool caughtUp() const;
    bool failed() const;
    uint32_t framesAdded() const;
    const std::string& path() const;
    const CaptureSettings& settings() const;

    // Waits for the writer, then closes the file and puts it in place.
    // False with one line in error (the file is removed then).
    bool finish(std::string& error);
    // Stops and removes the file.
    void abandon();

    struct Worker;

private:
    Capture() = default;
    std::unique_ptr<Worker> worker;
};

}  // namespace common
