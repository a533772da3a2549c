// What the page calls: the module's exports, by name, and nothing else
// (with the memory and the reactor's _initialize).
//
// Text crosses through linear memory: the page writes into the buffer that
// sb_buffer returns and passes its length; a text the module gives back
// stays at the returned address, sb_result_length() bytes, until the next
// call that gives one.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/common/state_dump.h"
#include "frontend/headless/recording.h"
#include "frontend/headless/script.h"
#include "frontend/session/session.h"
#include "frontend/web/web_run.h"
#include "platform/devices.h"

#define SB_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

std::string inputBuffer;
std::string result;
uint8_t rgba[pc::FRAME_BYTES * 4];

const char* giveBack(std::string text) {
    result = std::move(text);
    return result.c_str();
}

}  // namespace

// The facts the page takes from the module rather than restating them: the
// frames a second of the virtual clock, the largest script sb_input takes,
// the most events a run keeps queued, and the data files the program reads
// at start-up (one name a line), which the page fetches first.
SB_EXPORT("sb_frames_per_second") uint32_t sbFramesPerSecond() { return session::FRAMES_PER_SECOND; }

SB_EXPORT("sb_script_max_bytes") uint32_t sbScriptMaxBytes() {
    return static_cast<uint32_t>(headless::SCRIPT_MAX_BYTES);
}

SB_EXPORT("sb_events_max") uint32_t sbEventsMax() { return static_cast<uint32_t>(webfront::QUEUED_EVENTS_MAX); }

SB_EXPORT("sb_data_files") const char* sbDataFiles() {
    std::string names;
    for (const char* name : DEMO_FILES) {
        names += std::string(name) + "\n";
    }
    return giveBack(names);
}

// Power-on with the BIOS count at startTicks, and the program's start-up.
SB_EXPORT("sb_start") void sbStart(uint32_t startTicks) { webfront::start(startTicks); }

// One frame: 1 when it ran, 0 once the program has ended.
SB_EXPORT("sb_step") int32_t sbStep() { return webfront::step() ? 1 : 0; }

SB_EXPORT("sb_running") int32_t sbRunning() { return webfront::running() ? 1 : 0; }

SB_EXPORT("sb_frames") uint32_t sbFrames() { return webfront::framesRun(); }

// A set-1 byte from the keyboard; mouse motion in mickeys; the buttons.
SB_EXPORT("sb_key") void sbKey(uint32_t byte) { webfront::keyByte(static_cast<uint8_t>(byte)); }

SB_EXPORT("sb_mouse") void sbMouse(int32_t dx, int32_t dy) { webfront::mouseMotion(dx, dy); }

SB_EXPORT("sb_buttons") void sbButtons(uint32_t mask) { webfront::mouseButtons(static_cast<uint16_t>(mask & 7)); }

// Room for size bytes of text from the page.  (Memory that runs out ends
// the module: web_run.h, outOfMemory.)
SB_EXPORT("sb_buffer") char* sbBuffer(uint32_t size) {
    inputBuffer.assign(size, '\0');
    return inputBuffer.data();
}

// The first size bytes of the buffer as input script lines: the number of
// events queued, or -1 with the fault as the result text.
SB_EXPORT("sb_input") int32_t sbInput(uint32_t size) {
    std::string error;
    const long n = webfront::queueScript(std::string_view(inputBuffer).substr(0, size), error);
    if (n < 0) {
        giveBack(error);
        return -1;
    }
    return static_cast<int32_t>(n);
}

// The first size bytes of the buffer as a recording to replay from this
// run's start: the number of its checks, or -1 with the fault as the result
// text.
SB_EXPORT("sb_replay") int32_t sbReplay(uint32_t size) {
    std::string error;
    const long n = webfront::replayRecording(std::string_view(inputBuffer).substr(0, size), error);
    if (n < 0) {
        giveBack(error);
        return -1;
    }
    return static_cast<int32_t>(n);
}

// Where the replay stands, as the result text: empty without one, else
//   "checks N equal K"                       so far every check equal
//   "checks N equal K diverged F REC RUN"    the check of frame F differed:
//                                            the recording's hash, this run's
// (hashes as recordings write them, 16 hex digits).
SB_EXPORT("sb_verdict") const char* sbVerdict() {
    const webfront::Verdict v = webfront::verdict();
    if (!v.replaying) {
        return giveBack("");
    }
    std::string text = "checks " + std::to_string(v.checks) + " equal " + std::to_string(v.equal);
    if (v.diverged) {
        text += " diverged " + std::to_string(v.frame) + " " + headless::hashText(v.recorded) + " " +
                headless::hashText(v.thisRun);
    }
    return giveBack(text);
}

// A replay to the state after `frame` frames, from the nearest snapshot
// before it that the module keeps (web_run.h, seek), at most `most` frames
// run quietly a call: the frame it stands at after.  The page calls again
// while that is short of the frame and the run goes on.
SB_EXPORT("sb_seek") uint32_t sbSeek(uint32_t frame, uint32_t most) { return webfront::seek(frame, most); }

// The status the run ended with by itself (Esc, a replay's end or its
// divergence): 0, or 1 when a replay diverged.
SB_EXPORT("sb_status") int32_t sbStatus() { return webfront::endStatus(); }

// The state dump of the frame just run, as `softbody --dump` writes it.
SB_EXPORT("sb_dump") const char* sbDump() { return giveBack(common::formatStateDump(Camera)); }

// The text the last call that gives one gave: its address and length.
SB_EXPORT("sb_result") const char* sbResult() { return result.c_str(); }

SB_EXPORT("sb_result_length") uint32_t sbResultLength() { return static_cast<uint32_t>(result.size()); }

// The frame through the DAC: 320 x 200 RGBA.
SB_EXPORT("sb_pixels") const uint8_t* sbPixels() {
    webfront::renderRgba(rgba);
    return rgba;
}

// The picture to show, 320 x 200 RGBA: the frame through the DAC, and once
// the run has ended the last frame it ran.
SB_EXPORT("sb_picture") const uint8_t* sbPicture() {
    webfront::renderPicture(rgba);
    return rgba;
}

// For a paletted picture: the frame memory (64000 bytes), the DAC (256
// entries of three 6-bit components) and the pixel mask.
SB_EXPORT("sb_frame_memory") const uint8_t* sbFrameMemory() { return pc::vga.frame; }

SB_EXPORT("sb_dac") const uint8_t* sbDac() { return &pc::vga.dac[0][0]; }

SB_EXPORT("sb_pixel_mask") uint32_t sbPixelMask() { return pc::vga.pixelMask; }
