// Each operation of the software extended type beside the x87's own, in
// the same program (on x86 both are at hand whatever the build chose):
// its latency (each operation waiting on the one before it) and its
// throughput (independent operations over 256 operands), in nanoseconds an
// operation, so that the cost of a frame on the software arithmetic can be
// read off as so many of each.  Operands are normal numbers, the class
// every hot loop sees.
//
//   bench_extended --benchmark_repetitions=3 --benchmark_out=e.json
//   python3 bench/table.py --versus soft x87 e.json
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/native_extended.h"
#include "util/soft_extended.h"

#if LDBL_MANT_DIG == 64

namespace {

constexpr int N = 256;  // operands a round; a power of two

using x87 = NativeExtended;
using soft = SoftExtended;

// Floats as the simulation stores them: either sign, magnitudes from 1/64
// to 64.
std::vector<float> someFloats(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> magnitude(-6.0f, 6.0f);
    std::vector<float> v(N);
    for (float& f : v) {
        f = std::exp2(magnitude(rng)) * ((rng() & 1) != 0 ? -1.0f : 1.0f);
    }
    return v;
}

// Extended values with every significand bit in use: quotients of floats.
template <typename T>
std::vector<T> someValues(uint32_t seed) {
    const std::vector<float> a = someFloats(seed);
    const std::vector<float> b = someFloats(seed + 1);
    std::vector<T> v;
    for (int i = 0; i < N; ++i) {
        v.push_back(T(a[static_cast<size_t>(i)]) / T(b[static_cast<size_t>(i)]));
    }
    return v;
}

// Factors in [1/2, 2) in pairs that nearly cancel (m, then 1 / m rounded),
// so that a chain of products or quotients stays near where it started.
template <typename T>
std::vector<T> cancellingFactors(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> factor(0.5, 2.0);
    std::vector<T> v;
    for (int i = 0; i < N / 2; ++i) {
        const T m = T(factor(rng)) / T(3.0) * T(3.0);  // all 64 bits in use
        v.push_back(m);
        v.push_back(T(1) / m);
    }
    return v;
}

void perOperation(benchmark::State& state, int operationsARound) {
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(operationsARound),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- latency: a chain of N dependent operations a round ----------------------

template <typename T>
void addLatency(benchmark::State& state) {
    // Alternating signs: the sum wanders but stays small.
    std::vector<T> c = someValues<T>(1);
    for (int i = 0; i < N; ++i) {
        c[static_cast<size_t>(i)] = i % 2 == 0 ? fabs(c[static_cast<size_t>(i)]) : -fabs(c[static_cast<size_t>(i)]);
    }
    T x = T(1.5);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            x = x + c[static_cast<size_t>(i)];
        }
        benchmark::DoNotOptimize(x);
    }
    perOperation(state, N);
}

template <typename T>
void multiplyLatency(benchmark::State& state) {
    const std::vector<T> m = cancellingFactors<T>(2);
    T x = T(1.5);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            x = x * m[static_cast<size_t>(i)];
        }
        benchmark::DoNotOptimize(x);
    }
    perOperation(state, N);
}

template <typename T>
void divideLatency(benchmark::State& state) {
    const std::vector<T> m = cancellingFactors<T>(3);
    T x = T(1.5);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            x = x / m[static_cast<size_t>(i)];
        }
        benchmark::DoNotOptimize(x);
    }
    perOperation(state, N);
}

// x = sqrt(x * k): a product and a root a step (take the product's latency
// away for the root's own).
template <typename T>
void sqrtLatency(benchmark::State& state) {
    std::vector<T> k = cancellingFactors<T>(4);
    for (T& v : k) {
        v = v * T(2);  // in [1, 4): x stays near 1 to 4
    }
    T x = T(1.5);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            x = sqrt(x * k[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(x);
    }
    perOperation(state, N);
}

// f = float(T(f) * m): a float widened, multiplied and stored, the pattern
// of every stored value (take the product's latency away for the two
// conversions').
template <typename T>
void floatRoundTripLatency(benchmark::State& state) {
    const std::vector<T> m = cancellingFactors<T>(5);
    float f = 1.5f;
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            f = static_cast<float>(T(f) * m[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(f);
    }
    perOperation(state, N);
}

// --- throughput: N independent operations a round ----------------------------

template <typename T, typename Op>
void binaryThroughput(benchmark::State& state, Op op) {
    const std::vector<T> a = someValues<T>(6);
    const std::vector<T> b = someValues<T>(7);
    std::vector<T> out(N);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            out[static_cast<size_t>(i)] = op(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perOperation(state, N);
}

template <typename T>
void addThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T b) { return a + b; });
}
template <typename T>
void subtractThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T b) { return a - b; });
}
template <typename T>
void multiplyThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T b) { return a * b; });
}
template <typename T>
void divideThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T b) { return a / b; });
}
template <typename T>
void sqrtThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T) { return sqrt(fabs(a)); });
}
template <typename T>
void truncThroughput(benchmark::State& state) {
    binaryThroughput<T>(state, [](T a, T b) { return trunc(a * T(1000) + b); });
}

// A float widened (exact).
template <typename T>
void fromFloatThroughput(benchmark::State& state) {
    const std::vector<float> f = someFloats(8);
    std::vector<T> out(N);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            out[static_cast<size_t>(i)] = T(f[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perOperation(state, N);
}

// A value stored to float (rounded), the x87's FST m32.
template <typename T>
void toFloatThroughput(benchmark::State& state) {
    const std::vector<T> a = someValues<T>(9);
    std::vector<float> out(N);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            out[static_cast<size_t>(i)] = static_cast<float>(a[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perOperation(state, N);
}

// An int widened, and a value truncated to a 16-bit screen coordinate.
template <typename T>
void fromIntThroughput(benchmark::State& state) {
    std::vector<int> v(N);
    for (int i = 0; i < N; ++i) {
        v[static_cast<size_t>(i)] = (i * 7919) % 2001 - 1000;
    }
    std::vector<T> out(N);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            out[static_cast<size_t>(i)] = T(v[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perOperation(state, N);
}
template <typename T>
void toShortThroughput(benchmark::State& state) {
    std::vector<T> a = someValues<T>(10);
    for (T& v : a) {
        v = v * T(100);
    }
    std::vector<short> out(N);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            out[static_cast<size_t>(i)] = static_cast<short>(a[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perOperation(state, N);
}

#define BOTH(op, kind)                                                \
    void BM_##op##_##kind##_x87(benchmark::State& s) { op##kind<x87>(s); }    \
    void BM_##op##_##kind##_soft(benchmark::State& s) { op##kind<soft>(s); }  \
    BENCHMARK(BM_##op##_##kind##_x87)->Name(#op "/" #kind "/x87");            \
    BENCHMARK(BM_##op##_##kind##_soft)->Name(#op "/" #kind "/soft");

BOTH(add, Latency)
BOTH(multiply, Latency)
BOTH(divide, Latency)
BOTH(sqrt, Latency)
BOTH(floatRoundTrip, Latency)
BOTH(add, Throughput)
BOTH(subtract, Throughput)
BOTH(multiply, Throughput)
BOTH(divide, Throughput)
BOTH(sqrt, Throughput)
BOTH(trunc, Throughput)
BOTH(fromFloat, Throughput)
BOTH(toFloat, Throughput)
BOTH(fromInt, Throughput)
BOTH(toShort, Throughput)

}  // namespace

#endif

BENCHMARK_MAIN();
