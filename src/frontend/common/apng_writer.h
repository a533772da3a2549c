// An animated PNG of frames of the run, every one of them, written with
// zlib (libpng has no interface for the animation chunks).
//
// The picture is 320x200 times a whole-number scale, each frame pixel a
// square of scale x scale (nearest neighbour).  Frame k of the file is shown
// from round(1000 k / fps) milliseconds: the delays are whole milliseconds,
// as browsers keep them, and they never drift (at 70 frames a second:
// 14, 15, 14, 14, 14, 15, 14, seven frames in exactly 100 ms).
//
// Colour: every frame of an animated PNG has the colour type of its
// header, so a file is either indexed or truecolour throughout.  It is
// written indexed, its palette made of the colours the frames show, each
// added the first time a pixel shows it; the palette, written in the
// header with room for 256 entries, is filled in when the file is
// finished.  Palette changes that keep within 256 colours in all stay
// indexed.  The frame that brings a 257th colour turns the file into
// truecolour: the frames written so far are read back, their indices made
// colours again, and written anew; that frame and the rest follow in
// truecolour.  Either way every pixel is the colour the DAC gave it.
//
// A frame after the first holds only the rectangle that differs from the
// frame before (shown over it, nothing cleared); a frame equal to the one
// before holds one pixel.  With aspect, a pHYs chunk says each pixel is
// 1.2 times as tall as it is wide (6 by 5 pixels a unit), as on a VGA
// monitor; the pixels themselves are not stretched.
//
// The bytes depend on the frames alone: the same frames make the same file
// on every machine (zlib at level 6, its output fixed for given input).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/frame_rgb.h"
#include "util/safe_file.h"

namespace common {

struct ApngSettings {
    uint32_t scale = 1;
    bool aspect = false;
    uint32_t fps = 70;
};

// When frame k of a capture at fps frames a second is first shown, in
// whole milliseconds from the first: round(1000 k / fps), halves up.
uint64_t frameStartMillis(uint64_t k, uint32_t fps);

// The largest scale written: a picture of 5120 x 3200.
constexpr uint32_t APNG_MAX_SCALE = 16;

class ApngWriter {
public:
    ApngWriter() = default;
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;
    ~ApngWriter();

    // Starts the file at target, through util/safe_file.h (a temporary file
    // renamed over the target when finished).  The file is gone back into
    // as it is finished, so target must be a file, not a stream.  False with
    // a one-line reason in error.
    bool start(const std::string& target, const ApngSettings& settings, std::string& error);
    // The next frame.  False once writing has failed (finish tells why).
    bool addFrame(const ShownFrame& frame);
    // The header's frame count and palette filled in, the file closed and
    // put in place.  False with the reason in error (a file with no frame
    // is not an animation: refused); nothing is left behind then.
    bool finish(std::string& error);
    // Closes and removes what was written.
    void abandon();

    uint32_t frames() const { return frameCount; }
    bool truecolour() const { return rgbMode; }
    bool failed() const { return fault; }

private:
    struct FrameRecord {
        int x = 0, y = 0, w = 0, h = 0;  // the rectangle, in frame pixels
        uint32_t delayMillis = 0;
        uint64_t dataAt = 0;  // where its compressed pixels start in the file
        uint32_t dataBytes = 0;
    };

    bool writeHeader();
    bool writeChunk(const char type[4], const uint8_t* data, size_t size);
    bool writeFrameData(const FrameRecord& r, const std::vector<uint8_t>& compressed);
    bool compressRegion(const FrameRecord& r, std::vector<uint8_t>& out);
    bool becomeTruecolour();
    bool patch(uint64_t at, const char type[4], const uint8_t* data, size_t size);
    bool fail(const std::string& why);

    FileWrite out;
    ApngSettings settings;
    bool open = false;
    bool fault = false;
    std::string faultText;
    bool rgbMode = false;
    uint64_t written = 0;
    uint64_t actlAt = 0;
    uint64_t plteAt = 0;
    uint32_t sequence = 0;
    uint32_t frameCount = 0;
    std::vector<FrameRecord> records;  // while indexed: what a change to truecolour rewrites
    std::vector<uint32_t> palette;     // the file's colours, 0xRRGGBB, in order of first use
    std::vector<uint32_t> shown;       // the last frame's colours, pixel by pixel
    std::vector<uint32_t> previous;
    std::vector<uint8_t> indices;      // the frame's pixels as palette entries
    std::vector<uint8_t> row;
};

}  // namespace common
