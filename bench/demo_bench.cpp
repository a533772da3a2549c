// The cost of the demo: one whole frame of the scene (headless, unpaced),
// the solver's step on square cloths of growing size, and a plain
// 64000-byte clear plus copy as the floor any frame stands on.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "display/graphics.h"
#include "driver/demo.h"
#include "frontend/headless/headless_host.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/world.h"

namespace {

// The demo's start-up prints its load listing; keep it out of the table.
void startDemoQuietly() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) {
        here[0] = '\0';
    }
    if (chdir(SOFTBODY_SOURCE_DIR "/data") != 0) {
        std::perror("data directory");
    }
    headless::start(0);
    demoStartup();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(devNull);
    close(saved);
    if (here[0] != '\0' && chdir(here) != 0) {
        std::perror("working directory");
    }
}

void BM_DemoFrame(benchmark::State& state) {
    startDemoQuietly();
    for (auto _ : state) {
        demoFrame();
    }
    state.counters["points"] = entityTable[0].numPoints + entityTable[1].numPoints;
    state.counters["springs"] = entityTable[0].numSprings + entityTable[1].numSprings;
    demoShutdown();
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMicrosecond);

// An n x n cloth, 10 units apart, every point joined to its right and lower
// neighbours, a little out of shape so that every spring works.  Slot 5.
struct Cloth {
    std::vector<MassPoint> points;
    std::vector<Spring> springs;
};

Cloth makeCloth(int n) {
    Cloth c;
    uint32_t seed = 12345;
    auto jitter = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) % 1000) / 1000.0f - 0.5f;
    };
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            MassPoint p{};
            p.x = col * 10.0f + jitter();
            p.y = 256.0f + jitter();
            p.z = row * 10.0f + jitter();
            p.mass = 1.0f;
            c.points.push_back(p);
        }
    }
    auto join = [&c](int a, int b) {
        c.springs.push_back(Spring{static_cast<int16_t>(a), static_cast<int16_t>(b), 10.0f, 0.8f});
    };
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const int i = row * n + col;
            if (col + 1 < n) {
                join(i, i + 1);
            }
            if (row + 1 < n) {
                join(i, i + n);
            }
        }
    }
    return c;
}

void BM_SolverStepCloth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Cloth cloth = makeCloth(n);
    WorldParams = World{-0.03f, 0.5f, 0.6f, -1.0e6f, 1.0e6f, 0.0f, 0.0f, 0.0f, 0.0f};
    Entity& e = entityTable[5];
    e = Entity{};
    e.numPoints = static_cast<int16_t>(cloth.points.size());
    e.numSprings = static_cast<int16_t>(cloth.springs.size());
    e.points = cloth.points.data();
    e.springs = cloth.springs.data();
    computeTotalMass(5);
    for (auto _ : state) {
        stepEntity(5);
        benchmark::ClobberMemory();
    }
    const double springs = static_cast<double>(cloth.springs.size());
    state.counters["points"] = static_cast<double>(cloth.points.size());
    state.counters["springs"] = springs;
    // Time per spring per step (two passes, the points' integration
    // included): flat across the sizes when the cost grows linearly.
    state.counters["per_spring"] =
        benchmark::Counter(springs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    e = Entity{};
}
BENCHMARK(BM_SolverStepCloth)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// The floor under every frame: clear 64000 bytes, copy 64000 bytes.
void BM_ClearAndCopy64000(benchmark::State& state) {
    std::vector<uint8_t> back(FRAME_SIZE, 1);
    std::vector<uint8_t> screen(FRAME_SIZE, 0);
    for (auto _ : state) {
        std::memset(back.data(), 0, FRAME_SIZE);
        benchmark::ClobberMemory();
        std::memcpy(screen.data(), back.data(), FRAME_SIZE);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * FRAME_SIZE);
}
BENCHMARK(BM_ClearAndCopy64000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
