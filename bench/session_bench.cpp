// What the replay viewer's moves cost: a snapshot of the whole session
// taken and restored, and a seek to a random frame of a ten-minute
// recording (42,000 frames of pushes and camera moves), surveyed first as
// the viewer surveys it, so that the seek starts from the timeline's
// nearest snapshot.
//
// Run: bench_session --benchmark_repetitions=5
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "quiet.h"

#include "frontend/headless/script.h"
#include "frontend/session/playback.h"
#include "frontend/session/session.h"

namespace {

constexpr uint32_t TEN_MINUTES = 600 * session::FRAMES_PER_SECOND;

// A push every few seconds and the camera moved now and then.
std::string tenMinutesOfInput() {
    std::string script;
    uint32_t seed = 7;
    for (uint32_t f = 10; f < TEN_MINUTES; f += 97) {
        seed = seed * 1103515245u + 12345u;
        const int dx = static_cast<int>((seed >> 16) % 161) - 80;
        const int dy = static_cast<int>((seed >> 8) % 161) - 80;
        script += std::to_string(f) + " mouse " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
        if (f % 3 == 0) {
            script += std::to_string(f) + " key up down\n" + std::to_string(f + 40) + " key up up\n";
        }
    }
    return script;
}

void openReplay(session::Session& s) {
    if (chdir(SOFTBODY_SOURCE_DIR "/data") != 0) {
        std::perror("data directory");
    }
    session::Config config;
    std::string error;
    headless::parseScript(tenMinutesOfInput(), "bench", config.events, error);
    config.replayName = "bench";
    config.escAfterGiven = true;
    config.escAfter = TEN_MINUTES;
    session::open(s, config, session::HEADLESS_HOST, error);
    session::start(s);
}

void BM_SnapshotTake(benchmark::State& state) {
    Quiet quiet;
    session::Session s;
    openReplay(s);
    for (int i = 0; i < 300; ++i) {
        session::step(s);
    }
    session::Snapshot snap;
    for (auto _ : state) {
        session::takeSnapshot(s, snap);
        benchmark::ClobberMemory();
    }
    session::finish(s);
}
BENCHMARK(BM_SnapshotTake)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRestore(benchmark::State& state) {
    Quiet quiet;
    session::Session s;
    openReplay(s);
    for (int i = 0; i < 300; ++i) {
        session::step(s);
    }
    session::Snapshot snap;
    session::takeSnapshot(s, snap);
    for (auto _ : state) {
        session::restoreSnapshot(s, snap);
        benchmark::ClobberMemory();
    }
    session::finish(s);
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMicrosecond);

// Seeks to frames spread over the whole recording, each from wherever the
// last one left the run.
void BM_SeekTenMinutes(benchmark::State& state) {
    Quiet quiet;
    session::Session s;
    openReplay(s);
    session::Timeline t;
    session::noteFrame(s, t);
    const uint32_t end = session::survey(s, t);
    uint32_t seed = 99;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        session::seek(s, t, (seed >> 8) % (end + 1));
    }
    state.counters["snapshots"] = static_cast<double>(t.snapshots.size());
    state.counters["spacing"] = t.spacing;
    session::finish(s);
}
BENCHMARK(BM_SeekTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
