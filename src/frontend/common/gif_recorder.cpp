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

// giflib's output function: its bytes into the file being written.
int putBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<FileWrite*>(gif->UserData);
    return count > 0 && writeBytes(*out, bytes, static_cast<size_t>(count)) ? count : 0;
}

}  // namespace

struct GifWriter::State {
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

    void hold(const ShownFrame& frame, uint64_t nanos) {
        pending = frame;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = pending.colour[i];
            pendingColours[i] = {c[0], c[1], c[2]};
        }
        pendingNanos = nanos;
        havePending = true;
    }

    // Centiseconds from the first frame, rounded to the nearest.
    uint64_t centisecondsAt(uint64_t nanos) const {
        const uint64_t since = nanos > firstNanos ? nanos - firstNanos : 0;
        return (since + NANOS_PER_CENTISECOND / 2) / NANOS_PER_CENTISECOND;
    }

    bool putLoopExtension() {
        static const GifByteType appName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loopForever[] = {1, 0, 0};
        return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(file, sizeof appName, appName) == GIF_OK &&
               EGifPutExtensionBlock(file, sizeof loopForever, loopForever) == GIF_OK &&
               EGifPutExtensionTrailer(file) == GIF_OK;
    }

    // The screen descriptor goes out with the first frame's colours as the
    // global table.
    bool putScreen() {
        ColorMapObject* map = GifMakeMapObject(256, pendingColours);
        if (map == nullptr) {
            return false;
        }
        const bool ok = EGifPutScreenDesc(file, pc::FRAME_WIDTH, pc::FRAME_HEIGHT, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        std::memcpy(globalColours, pendingColours, sizeof globalColours);
        haveGlobal = true;
        return ok && putLoopExtension();
    }

    bool writePending(uint64_t delayCentiseconds) {
        if (!haveGlobal && !putScreen()) {
            return false;
        }
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = static_cast<int>(delayCentiseconds > 65535 ? 65535 : delayCentiseconds);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) != GIF_OK) {
            return false;
        }
        ColorMapObject* local = nullptr;
        if (std::memcmp(pendingColours, globalColours, sizeof globalColours) != 0) {
            local = GifMakeMapObject(256, pendingColours);
            if (local == nullptr) {
                return false;
            }
        }
        bool ok = EGifPutImageDesc(file, 0, 0, pc::FRAME_WIDTH, pc::FRAME_HEIGHT, false, local) == GIF_OK;
        GifFreeMapObject(local);
        for (int y = 0; ok && y < pc::FRAME_HEIGHT; ++y) {
            ok = EGifPutLine(file, pending.index + y * pc::FRAME_WIDTH, pc::FRAME_WIDTH) == GIF_OK;
        }
        ++frames;
        havePending = false;
        return ok;
    }
};

GifWriter::GifWriter() : state(std::make_unique<State>()) {}

GifWriter::~GifWriter() { abandon(); }

bool GifWriter::start(const std::string& path, std::string& error) {
    State& rec = *state;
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

bool GifWriter::wants(uint64_t nanos) const {
    const State& rec = *state;
    if (rec.file == nullptr) {
        return false;
    }
    // Too soon after the frame held: browsers play a delay of 0 or 1 as
    // 10, so this frame is left out and the held one shows on.  At 70
    // frames a second every other frame goes: 35 a second, each delay
    // taken from the run's clock, so the GIF keeps its pace.
    return !rec.havePending || rec.centisecondsAt(nanos) - rec.centisecondsAt(rec.pendingNanos) >= MIN_DELAY_CENTISECONDS;
}

bool GifWriter::addFrame(const ShownFrame& frame, uint64_t nanos) {
    State& rec = *state;
    if (rec.file == nullptr) {
        return false;
    }
    if (rec.frames == 0 && !rec.havePending) {
        rec.firstNanos = nanos;
    }
    if (!wants(nanos)) {
        return !rec.failed;
    }
    if (rec.havePending && !rec.failed) {
        rec.failed = !rec.writePending(rec.centisecondsAt(nanos) - rec.centisecondsAt(rec.pendingNanos));
    }
    rec.hold(frame, nanos);
    return !rec.failed;
}

bool GifWriter::sawFrame() const { return state->havePending || state->frames != 0; }

bool GifWriter::running() const { return state->file != nullptr; }

bool GifWriter::finish(uint64_t endNanos, std::string& error) {
    State& rec = *state;
    if (rec.file == nullptr) {
        return true;
    }
    if (!sawFrame()) {
        error = rec.out.target + ": the GIF has no frame";
        abandon();
        return false;
    }
    if (rec.havePending && !rec.failed) {
        const uint64_t end = endNanos > rec.pendingNanos ? endNanos : rec.pendingNanos;
        uint64_t delay = rec.centisecondsAt(end) - rec.centisecondsAt(rec.pendingNanos);
        if (delay < MIN_DELAY_CENTISECONDS) {
            delay = MIN_DELAY_CENTISECONDS;  // the last frame: at most 2 cs over
        }
        rec.failed = !rec.writePending(delay);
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

void GifWriter::abandon() {
    State& rec = *state;
    if (rec.file == nullptr) {
        return;
    }
    int status = 0;
    EGifCloseFile(rec.file, &status);
    rec.file = nullptr;
    abandonFileWrite(rec.out);
}

namespace {

// The run's own recording (--gif, Alt+F12 in GIF): the frame memory as it
// stands at each frame.  Never destroyed: a process that exits with one
// running leaves its temporary file to util/safe_file.h, as it always has.
GifWriter& recorder() {
    static GifWriter* const writer = new GifWriter;
    return *writer;
}

}  // namespace

bool gifStart(const std::string& path, std::string& error) { return recorder().start(path, error); }

void gifAddFrame(uint64_t nanos) {
    GifWriter& w = recorder();
    if (!w.wants(nanos)) {
        return;
    }
    static ShownFrame shown;
    frameAsShown(shown);
    w.addFrame(shown, nanos);
}

bool gifFinish(uint64_t endNanos, std::string& error) {
    GifWriter& w = recorder();
    if (w.running() && !w.sawFrame()) {
        // No frame seen: the frame memory as it stands, so the file is a picture.
        static ShownFrame shown;
        frameAsShown(shown);
        w.addFrame(shown, endNanos);
    }
    return w.finish(endNanos, error);
}

bool gifRecording() { return recorder().running(); }

void gifAbandon() { recorder().abandon(); }

}  // namespace common
