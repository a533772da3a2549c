// What a screenshot costs (F12 in the window, --screenshot headless): the
// demo's frame after a second of its run written as a PNG, paletted as F12
// writes it and RGB as --screenshot does, at --screenshot-scale 1, 4 and
// 16.  In the window F12 is written on the frame loop's thread, so this is
// the time that frame is late by.
//
// Run: bench_screenshot --benchmark_repetitions=5
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "quiet.h"

#include "frontend/common/screenshot.h"
#include "frontend/session/session.h"

namespace {

// The run stepped to its 70th frame: the wireframe on its background.
void demoFrame(session::Session& s) {
    if (chdir(SOFTBODY_SOURCE_DIR "/data") != 0) {
        std::perror("data directory");
    }
    session::Config config;
    std::string error;
    session::open(s, config, session::HEADLESS_HOST, error);
    session::start(s);
    for (int i = 0; i < 70; ++i) {
        session::step(s);
    }
}

void BM_Screenshot(benchmark::State& state) {
    Quiet quiet;
    session::Session s;
    demoFrame(s);
    const common::PngLook look{state.range(0) != 0, static_cast<uint32_t>(state.range(1)), false};
    const std::string path = (std::filesystem::temp_directory_path() / "bench_screenshot.png").string();
    std::string error;
    for (auto _ : state) {
        if (!common::writeFramePng(path, look, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    session::finish(s);
}
BENCHMARK(BM_Screenshot)
    ->ArgNames({"indexed", "scale"})
    ->ArgsProduct({{1, 0}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
