// An animated GIF of the presented frames: the run's own recording (--gif,
// Alt+F12 in GIF), and the GifWriter a capture (capture.h) writes a GIF
// with.
//
// The frames are 8-bit indexed already, so each goes in as it is, with the
// DAC's colours as the colour table (a frame whose DAC differs from the
// first frame's carries its own table).  Each frame's delay is the time to
// the next frame, in centiseconds, taken from the accumulated time so that
// the rounding never drifts: the GIF plays at the pace of the run as
// closely as centisecond delays allow.  One recording at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace common {

struct ShownFrame;

// One GIF being written, frame after frame, each at a time in nanoseconds
// on any steady clock.  What the recording below is written with.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();  // abandons a GIF not finished
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // As gifStart.
    bool start(const std::string& path, std::string& error);
    // A frame shown at nanos would be written: false for one too soon
    // after the frame held (under 2 cs), which is left out.
    bool wants(uint64_t nanos) const;
    // The frame shown at nanos, held until the next one, or the end, fixes
    // its delay (left out when !wants(nanos)).  False once writing failed.
    bool addFrame(const ShownFrame& frame, uint64_t nanos);
    bool sawFrame() const;
    bool running() const;
    // As gifFinish, but a GIF that saw no frame is refused (and removed).
    bool finish(uint64_t endNanos, std::string& error);
    void abandon();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Starts a recording into path (through util/safe_file.h: a file is written
// under a temporary name beside it and renamed over it when finished; a
// device or a FIFO is written directly).  False, with a one-line reason in
// error, when the target cannot be written at all.
bool gifStart(const std::string& path, std::string& error);

// The frame memory as presented at the given time (nanoseconds on any
// steady clock).  The frame is held until the next one, or the end, fixes
// its delay.
void gifAddFrame(uint64_t nanos);

// Writes the held frame with its delay up to endNanos, closes the file and
// puts it in place.  A recording that saw no frame gets the frame memory as
// it stands, so the file is always a picture.  False, with the reason in
// error, when writing failed.  Does nothing when no recording is running.
bool gifFinish(uint64_t endNanos, std::string& error);

bool gifRecording();

// Ends the recording without putting it in place: what was written is
// removed.  Does nothing when no recording is running.
void gifAbandon();

}  // namespace common
