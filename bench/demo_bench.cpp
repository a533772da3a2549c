// The cost of the demo: one whole frame of the scene (headless, unpaced),
// the simulation's share of it, the spring relaxation of the demo's bodies
// beside one spring's latency and throughput (the bound the relaxation can
// reach), the solver's step on square cloths of growing size, and a plain
// 64000-byte clear plus copy as the floor any frame stands on.
//
// Run: bench_demo --benchmark_repetitions=5; bench/placements.sh runs it
// linked at several placements, which this program needs (docs/BENCHMARKS.md).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "display/graphics.h"
#include "display/wireframe.h"
#include "driver/camera.h"
#include "driver/demo.h"
#include "frontend/headless/headless_host.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/world.h"

namespace {

// Positions and velocities of from into to, field by field: a plain copy
// would go through memcpy, which on some machines is many times slower for
// blocks of a few kilobytes whose addresses differ by a multiple of 4096
// (the string instructions' aliasing check), and would swamp what is timed.
void restorePoints(MassPoint* to, const std::vector<MassPoint>& from) {
    for (const MassPoint& p : from) {
        to->x = p.x;
        to->y = p.y;
        to->z = p.z;
        to->vx = p.vx;
        to->vy = p.vy;
        to->vz = p.vz;
        ++to;
    }
}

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

// The simulation's share of the frame alone: both bodies stepped, as
// demoFrame steps them (without the collisions, the camera and the
// drawing).  The scene runs on from start-up as in BM_DemoFrame.
void BM_DemoStep(benchmark::State& state) {
    startDemoQuietly();
    for (auto _ : state) {
        stepEntity(0);
        stepEntity(1);
        benchmark::ClobberMemory();
    }
    demoShutdown();
}
BENCHMARK(BM_DemoStep)->Unit(benchmark::kMicrosecond);

// The frame's drawing alone: the projection of every point and the lines
// between them into the back buffer, on the scene as start-up leaves it
// after a few frames (the flag has begun to wave), then the clear.
void BM_DemoRender(benchmark::State& state) {
    startDemoQuietly();
    for (int i = 0; i < 60; ++i) {
        demoFrame();
    }
    for (auto _ : state) {
        renderWireframe(Camera);
        benchmark::ClobberMemory();
        clearBackBuffer();
    }
    renderWireframe(Camera);
    state.counters["lit"] = static_cast<double>(std::count_if(
        backBuffer, backBuffer + FRAME_SIZE, [](uint8_t v) { return v != 0; }));
    clearBackBuffer();
    demoShutdown();
}
BENCHMARK(BM_DemoRender)->Unit(benchmark::kMicrosecond);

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

// The longest chain of springs in slot's body that each share a point with
// the one before them in index order: no order that gives index order's
// numbers can relax the body in fewer spring latencies than this.
int springLevels(int16_t slot) {
    const Entity& e = entityTable[slot];
    std::vector<int> last(static_cast<size_t>(e.numPoints), 0);
    int levels = 0;
    for (int i = 0; i < e.numSprings; ++i) {
        const Spring& s = e.springs[i];
        if (s.p0 < 0 || s.p0 >= e.numPoints || s.p1 < 0 || s.p1 >= e.numPoints) {
            continue;
        }
        int& a = last[static_cast<size_t>(s.p0)];
        int& b = last[static_cast<size_t>(s.p1)];
        const int l = std::max(a, b) + 1;
        a = l;
        b = l;
        levels = std::max(levels, l);
    }
    return levels;
}

// The spring relaxation alone on the demo's own two bodies as the scene
// stands after 100 frames: both bodies' springs once (relaxSprings on
// slots 0 and 1), the points put back before each round so that every
// round does the same work.  The copy-back is in the time; it is under
// 1.5 kilobytes.
void BM_DemoRelax(benchmark::State& state) {
    startDemoQuietly();
    for (int f = 0; f < 100; ++f) {
        demoFrame();
    }
    std::vector<MassPoint> saved[2];
    for (int i = 0; i < 2; ++i) {
        saved[i].assign(entityTable[i].points, entityTable[i].points + entityTable[i].numPoints);
    }
    for (auto _ : state) {
        for (int16_t i = 0; i < 2; ++i) {
            restorePoints(entityTable[i].points, saved[i]);
            relaxSprings(i);
        }
        benchmark::ClobberMemory();
    }
    state.counters["springs"] = entityTable[0].numSprings + entityTable[1].numSprings;
    state.counters["levels"] = springLevels(0) + springLevels(1);
    demoShutdown();
}
BENCHMARK(BM_DemoRelax)->Unit(benchmark::kMicrosecond);

// One spring's latency and its throughput, the two ends of what the
// relaxation can reach.  Chain: n springs from one hub point to n others,
// each spring waiting on the one before it for the hub.  Pairs: n springs
// on 2n points, no two sharing a point.  Every spring is stretched by about
// a tenth; the points go back before each round (in the time, 48 bytes a
// spring or less).  Slot 6.
void relaxRounds(benchmark::State& state, bool chain) {
    const int n = static_cast<int>(state.range(0));
    std::vector<MassPoint> start;
    std::vector<Spring> springs;
    auto point = [&start](float x, float y, float z) {
        MassPoint p{};
        p.x = x;
        p.y = y;
        p.z = z;
        p.mass = 1.0f + static_cast<float>(start.size() % 3);
        start.push_back(p);
        return static_cast<int16_t>(start.size() - 1);
    };
    const int16_t hub = chain ? point(0, 0, 0) : int16_t{0};
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % 7) - 3.0f;
        const float y = static_cast<float>(i % 5) - 2.0f;
        const int16_t a = chain ? hub : point(100.0f * static_cast<float>(i), 0, 0);
        const int16_t b = chain ? point(x, y, 10.0f) : point(100.0f * static_cast<float>(i) + x, y, 10.0f);
        const MassPoint& pa = start[static_cast<size_t>(a)];
        const MassPoint& pb = start[static_cast<size_t>(b)];
        const float len = vectorLength(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z);
        springs.push_back(Spring{a, b, len * 0.9f, 0.8f});
    }
    std::vector<MassPoint> points = start;
    Entity& e = entityTable[6];
    e = Entity{};
    e.numPoints = static_cast<int16_t>(points.size());
    e.numSprings = static_cast<int16_t>(springs.size());
    e.points = points.data();
    e.springs = springs.data();
    for (auto _ : state) {
        restorePoints(points.data(), start);
        relaxSprings(6);
        benchmark::ClobberMemory();
    }
    state.counters["per_spring"] = benchmark::Counter(static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    e = Entity{};
}
void BM_RelaxChain(benchmark::State& state) { relaxRounds(state, true); }
void BM_RelaxPairs(benchmark::State& state) { relaxRounds(state, false); }
BENCHMARK(BM_RelaxChain)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelaxPairs)->Arg(256)->Unit(benchmark::kMicrosecond);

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
