#include "frontend/common/gif_recorder.h"

#include <gif_lib.h>

#include <cstring>

#include "frontend/common/frame_rgb.h"
#include "util/safe_file.h"

namespace common {

namespace {

constexpr uint64_t NANOS_PER_CENTISECOND = 10000000;
// The shortest delay browsers play as written.
constexpr uint64_t MIN_DELAY_CENTISECONDS = 2;

struct GifRecording {
    GifFileType* file = nullptr;
    FileWrite out;
    bool failed = false;
    bool havePending = false;
    bool haveGlobal = false;
    uint64_t firstNanos = 0;
    uint64_t pendingNanos = 0;
    uint32_t frames = 0;
    ShownFrame pending = {};
    GifColorType pendingColours[256] = {};  // pending's colours as giflib takes them
    GifColorType globalColours[256] = {};
};

GifRecording rec;

void captureFrame(uint64_t nanos) {
    frameAsShown(rec.pending);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = rec.pending.colour[i];
        rec.pendingColours[i] = {c[0], c[1], c[2]};
    }
    rec.pendingNanos = nanos;
    rec.havePending = true;
}

// Centiseconds from the first frame, rounded to the nearest.
uint64_t centisecondsAt(uint64_t nanos) {
    const uint64_t since = nanos > rec.firstNanos ? nanos - rec.firstNanos : 0;
    return (since + NANOS_PER_CENTISECOND / 2) / NANOS_PER_CENTISECOND;
}

bool putLoopExtension() {
    static const GifByteType appName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loopForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(rec.file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(rec.file, sizeof appName, appName) == GIF_OK &&
           EGifPutExtensionBlock(rec.file, sizeof loopForever, loopForever) == GIF_OK &&
           EGifPutExtensionTrailer(rec.file) == GIF_OK;
}

// The screen descriptor goes out with the first frame's colours as the
// global table.
bool putScreen() {
    ColorMapObject* map = GifMakeMapObject(256, rec.pendingColours);
    if (map == nullptr) {
        return false;
    }
    const bool ok = EGifPutScreenDesc(rec.file, pc::FRAME_WIDTH, pc::FRAME_HEIGHT, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    std::memcpy(rec.globalColours, rec.pendingColours, sizeof rec.globalColours);
    rec.haveGlobal = true;
    return ok && putLoopExtension();
}

bool writePending(uint64_t delayCentiseconds) {
    if (!rec.haveGlobal && !putScreen()) {
        return false;
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(delayCentiseconds > 65535 ? 65535 : delayCentiseconds);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(rec.file, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) != GIF_OK) {
        return false;
    }
    ColorMapObject* local = nullptr;
    if (std::memcmp(rec.pendingColours, rec.globalColours, sizeof rec.globalColours) != 0) {
        local = GifMakeMapObject(256, rec.pendingColours);
        if (local == nullptr) {
            return false;
        }
    }
    bool ok = EGifPutImageDesc(rec.file, 0, 0, pc::FRAME_WIDTH, pc::FRAME_HEIGHT, false, local) == GIF_OK;
    GifFreeMapObject(local);
    for (int y = 0; ok && y < pc::FRAME_HEIGHT; ++y) {
        ok = EGifPutLine(rec.file, rec.pending.index + y * pc::FRAME_WIDTH, pc::FRAME_WIDTH) == GIF_OK;
    }
    ++rec.frames;
    rec.havePending = false;
    return ok;
}

// giflib's output function: its bytes into the file being written.
int putBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<FileWrite*>(gif->UserData);
    return count > 0 && writeBytes(*out, bytes, static_cast<size_t>(count)) ? count : 0;
}

}  // namespace

bool gifStart(const std::string& path, std::string& error) {
    if (rec.file != nullptr) {
        error = path + ": a recording is already running";
        return false;
    }
    // Written through our own file rather than opened by giflib, which
    // would make the file readable by its owner only.
    if (!beginFileWrite(rec.out, path)) {
        error = describeWriteFault(rec.out);
        return false;
    }
    int status = 0;
    rec.file = EGifOpen(&rec.out, putBytes, &status);
    if (rec.file == nullptr) {
        abandonFileWrite(rec.out);
        error = path + ": cannot create the GIF: " + GifErrorString(status);
        return false;
    }
    EGifSetGifVersion(rec.file, true);
    rec.failed = false;
    rec.havePending = false;
    rec.haveGlobal = false;
    rec.frames = 0;
    return true;
}

void gifAddFrame(uint64_t nanos) {
    if (rec.file == nullptr) {
        return;
    }
    if (rec.frames == 0 && !rec.havePending) {
        rec.firstNanos = nanos;
    }
    if (rec.havePending) {
        const uint64_t delay = centisecondsAt(nanos) - centisecondsAt(rec.pendingNanos);
        if (delay < MIN_DELAY_CENTISECONDS) {
            // Too soon after the frame held: browsers play a delay of 0 or 1
            // as 10, so this frame is left out and the held one shows on.
            // At 70 frames a second every other frame goes: 35 a second,
            // each delay taken from the run's clock, so the GIF keeps its pace.
            return;
        }
        if (!rec.failed) {
            rec.failed = !writePending(delay);
        }
    }
    captureFrame(nanos);
}

bool gifFinish(uint64_t endNanos, std::string& error) {
    if (rec.file == nullptr) {
        return true;
    }
    if (!rec.havePending && rec.frames == 0) {
        rec.firstNanos = endNanos;
        captureFrame(endNanos);
    }
    if (rec.havePending && !rec.failed) {
        const uint64_t end = endNanos > rec.pendingNanos ? endNanos : rec.pendingNanos;
        uint64_t delay = centisecondsAt(end) - centisecondsAt(rec.pendingNanos);
        if (delay < MIN_DELAY_CENTISECONDS) {
            delay = MIN_DELAY_CENTISECONDS;  // the last frame: at most 2 cs over
        }
        rec.failed = !writePending(delay);
    }
    const int lastError = rec.file->Error;
    int status = 0;
    const bool closed = EGifCloseFile(rec.file, &status) == GIF_OK;
    rec.file = nullptr;
    if (rec.failed || !closed) {
        // A fault of the file itself (a full disk, a size limit) is told by
        // its errno; one of giflib's own by giflib.
        if (rec.out.fault != WriteFault::None) {
            error = describeWriteFault(rec.out);
        } else {
            const int code = rec.failed ? lastError : status;
            error = rec.out.target + ": cannot write the GIF: " +
                    (GifErrorString(code) ? GifErrorString(code) : "write error");
        }
        abandonFileWrite(rec.out);
        return false;
    }
    if (!finishFileWrite(rec.out)) {
        error = describeWriteFault(rec.out);
        return false;
    }
    return true;
}

bool gifRecording() { return rec.file != nullptr; }

void gifAbandon() {
    if (rec.file == nullptr) {
        return;
    }
    int status = 0;
    EGifCloseFile(rec.file, &status);
    rec.file = nullptr;
    abandonFileWrite(rec.out);
}

}  // namespace common
