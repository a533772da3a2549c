/*
 * Runs a capture as a queue between the caller's thread and one writer thread. add() copies a
 * frame into the queue, run() takes the frames out in order and passes each to the writer of the
 * chosen format, and finish() or abandon() joins the thread before touching that writer. One mutex
 * guards the queue and the flags; one condition variable serves both the thread waiting for frames
 * and the caller waiting for room.
 */
#include "frontend/common/capture.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/common/apng_writer.h"
#include "frontend/common/gif_recorder.h"
#include "frontend/common/video_writer.h"
#include "platform/devices.h"

namespace common {

struct Capture::Worker {
    std::string path;
    CaptureSettings settings;
    ApngWriter apng;
    VideoWriter video;
    GifWriter gif;
    uint32_t written = 0;  // frames handed to the writer
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<ShownFrame>> queue;
    // Frames already written, kept so that add() can reuse their memory.
    std::vector<std::unique_ptr<ShownFrame>> spare;
    bool busy = false;  // a frame is being written
    // Set by finish(): the queue is emptied first. stopping, set by abandon(), leaves the waiting
    // frames unwritten.
    bool ending = false;
    bool stopping = false;
    bool failed = false;
    uint32_t added = 0;
    std::thread thread;

    // A GIF's frame k is shown from frame k's slot of the capture's clock.
    uint64_t slotNanos(uint32_t k) const {
        // Multiplied before dividing, so rounding does not build up: at 70 fps frame 1 is at
        // 14285714 ns and frame 7 at exactly 100000000.
        return settings.fps == 0 ? 0 : static_cast<uint64_t>(k) * pc::NANOS_PER_SECOND / settings.fps;
    }

    // Called without the lock, since only the writer thread uses the writers between start() and
    // the join.
    bool write(const ShownFrame& f) {
        switch (settings.format) {
        case CaptureFormat::Apng: return apng.addFrame(f);
        case CaptureFormat::Gif: return gif.addFrame(f, slotNanos(written++));
        default: return video.addFrame(f);
        }
    }

    bool close(std::string& error) {
        switch (settings.format) {
        case CaptureFormat::Apng: return apng.finish(error);
        // written is now one past the last index, so this is where the last frame's slot ends: 100
        // ms after 7 frames at 70 fps.
        case CaptureFormat::Gif: return gif.finish(slotNanos(written), error);
        default: return video.finish(error);
        }
    }

    void run() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return !queue.empty() || ending || stopping; });
            if (stopping || (queue.empty() && ending)) {
                return;
            }
            std::unique_ptr<ShownFrame> f = std::move(queue.front());
            queue.pop_front();
            busy = true;
            held.unlock();
            // After a failure the frames are still taken out but not written, so the queue
            // empties. Reading failed unlocked is sound because only this thread changes it. busy
            // keeps caughtUp() false while the frame is out of the queue.
            const bool ok = failed ? false : write(*f);
            held.lock();
            busy = false;
            if (!ok) {
                failed = true;
            }
            spare.push_back(std::move(f));
            changed.notify_all();
        }
    }

    void stop(bool end) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (end) {
                ending = true;
            } else {
                stopping = true;
            }
        }
        // The lock is released before the join, as run() needs it to see the flag and return.
        changed.notify_all();
        // There is no thread to join when start() was refused by the writer.
        if (thread.joinable()) {
            thread.join();
        }
    }
};

std::unique_ptr<Capture> Capture::start(const std::string& path, const CaptureSettings& settings,
                                        std::string& error) {
    error = captureSettingsFault(path, settings);
    if (!error.empty()) {
        return nullptr;
    }
    std::unique_ptr<Capture> c(new Capture());
    c->worker = std::make_unique<Worker>();
    Worker& w = *c->worker;
    w.path = path;
    w.settings = settings;
    bool started = false;
    if (settings.format == CaptureFormat::Apng) {
        started = w.apng.start(path, ApngSettings{settings.scale, settings.aspect, settings.fps}, error);
    } else if (settings.format == CaptureFormat::Gif) {
        started = w.gif.start(path, error);
    } else {
        const VideoCodec codec = settings.format == CaptureFormat::Mp4 ? VideoCodec::H264 : VideoCodec::Vp9;
        started = w.video.start(path, VideoSettings{codec, settings.scale, settings.aspect, settings.lossless,
                                                    settings.fps},
                                error);
    }
    if (!started) {
        // Dropping c here runs abandon() through the destructor.
        return nullptr;
    }
    // Started last, once the writer is open. The reference stays good when c is returned, as the
    // Worker is on the heap and does not move.
    w.thread = std::thread([&w] { w.run(); });
    return c;
}

Capture::~Capture() { abandon(); }

bool Capture::add(const ShownFrame& frame) {
    Worker& w = *worker;
    std::unique_ptr<ShownFrame> copy;
    {
        std::unique_lock<std::mutex> held(w.lock);
        // Failure also ends the wait, so that a caller is not held by a writer that has given up.
        w.changed.wait(held, [&w] { return w.queue.size() < QUEUED_FRAMES || w.failed; });
        if (w.failed || w.ending || w.stopping) {
            return false;
        }
        if (!w.spare.empty()) {
            copy = std::move(w.spare.back());
            w.spare.pop_back();
        }
    }
    // The frame is allocated and copied outside the lock, so the writer thread is not held up
    // meanwhile. The limit on the queue relies on a single thread calling add(), as room is
    // checked before the copy and not again.
    if (copy == nullptr) {
        copy = std::make_unique<ShownFrame>();
    }
    *copy = frame;
    {
        std::lock_guard<std::mutex> held(w.lock);
        w.queue.push_back(std::move(copy));
        ++w.added;
    }
    w.changed.notify_all();
    return true;
}

bool Capture::hasRoom() const {
    std::lock_guard<std::mutex> held(worker->lock);
    return worker->queue.size() < QUEUED_FRAMES;
}

bool Capture::caughtUp() const {
    std::lock_guard<std::mutex> held(worker->lock);
    return worker->failed || (worker->queue.empty() && !worker->busy);
}

bool Capture::failed() const {
    std::lock_guard<std::mutex> held(worker->lock);
    return worker->failed;
}

uint32_t Capture::framesAdded() const {
    std::lock_guard<std::mutex> held(worker->lock);
    return worker->added;
}

const std::string& Capture::path() const { return worker->path; }

const CaptureSettings& Capture::settings() const { return worker->settings; }

bool Capture::finish(std::string& error) {
    // The worker is gone after finish() or abandon(), so a second call ends here; the other
    // members use it unchecked and must not be called by then.
    if (worker == nullptr) {
        error = "no capture is running";
        return false;
    }
    Worker& w = *worker;
    // Joins after the queue is drained, so close() follows the last frame.
    w.stop(true);
    const bool ok = w.close(error);
    worker.reset();
    return ok;
}

void Capture::abandon() {
    if (worker == nullptr) {
        return;
    }
    worker->stop(false);
    // All three are abandoned whatever the format, though start() opened at most one.
    worker->apng.abandon();
    worker->video.abandon();
    worker->gif.abandon();
    worker.reset();
}

}  // namespace common
