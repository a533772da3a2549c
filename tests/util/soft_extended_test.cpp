// The software extended type against the x87 itself: on x86 long double is
// the 80-bit format, so every operation is compared bit for bit with the
// hardware over operands drawn from every class of value.
// SOFTBODY_EXTENDED_CASES sets the number of random cases per operation
// (default 2,000,000) for a long run.
#include "util/soft_extended.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sprites/trig.h"
#include "util/extended_operands.h"

#if LDBL_MANT_DIG == 64

// This type's encoding, beside bitsOf(long double).
namespace extended_test {
inline Bits bitsOf(SoftExtended v) { return {v.signAndExponent(), v.significand()}; }
}  // namespace extended_test

namespace {

using Soft = SoftExtended;

using namespace extended_test;

using Binary = std::function<long double(long double, long double)>;
using SoftBinary = std::function<Soft(Soft, Soft)>;

struct BinaryCase {
    const char* name;
    Binary native;
    SoftBinary soft;
    bool halfwayProduct;
};

long double add(long double a, long double b) {
    volatile long double x = a;
    volatile long double y = b;
    volatile long double r = x + y;
    return r;
}
long double subtract(long double a, long double b) {
    volatile long double x = a;
    volatile long double y = b;
    volatile long double r = x - y;
    return r;
}
long double multiply(long double a, long double b) {
    volatile long double x = a;
    volatile long double y = b;
    volatile long double r = x * y;
    return r;
}
long double divide(long double a, long double b) {
    volatile long double x = a;
    volatile long double y = b;
    volatile long double r = x / y;
    return r;
}

TEST(SoftExtended, BinaryOperationsMatchTheX87) {
    const BinaryCase cases[] = {
        {"add", add, [](Soft a, Soft b) { return a + b; }, false},
        {"subtract", subtract, [](Soft a, Soft b) { return a - b; }, false},
        {"multiply", multiply, [](Soft a, Soft b) { return a * b; }, true},
        {"divide", divide, [](Soft a, Soft b) { return a / b; }, true},
    };
    const uint64_t n = caseCount();
    for (const BinaryCase& c : cases) {
        Operands gen(0x5eed0000 + static_cast<uint64_t>(c.name[0]));
        uint64_t failures = 0;
        for (uint64_t i = 0; i < n && failures < 10; ++i) {
            Bits a = gen.next();
            Bits b = gen.next();
            if (i % 8 == 0) {
                gen.halfway(a, b, c.halfwayProduct);
            }
            const Bits want = bitsOf(c.native(nativeOf(a), nativeOf(b)));
            const Bits got = bitsOf(c.soft(Soft::fromBits(a.se, a.sig), Soft::fromBits(b.se, b.sig)));
            if (!(want == got)) {
                ++failures;
                ADD_FAILURE() << c.name << " " << show(a) << " " << show(b) << ": x87 " << show(want) << ", ours "
                              << show(got);
            }
        }
    }
}

TEST(SoftExtended, UnaryOperationsMatchTheX87) {
    struct UnaryCase {
        const char* name;
        std::function<long double(long double)> native;
        std::function<Soft(Soft)> soft;
    };
    const UnaryCase cases[] = {
        {"sqrt", [](long double a) { volatile long double x = a; volatile long double r = std::sqrt(x); return r; },
         [](Soft a) { return sqrt(a); }},
        {"trunc", [](long double a) { volatile long double x = a; volatile long double r = std::trunc(x); return r; },
         [](Soft a) { return trunc(a); }},
        {"fabs", [](long double a) { volatile long double x = a; volatile long double r = std::fabs(x); return r; },
         [](Soft a) { return fabs(a); }},
        {"negate", [](long double a) { volatile long double x = a; volatile long double r = -x; return r; },
         [](Soft a) { return -a; }},
        // A square is where sqrt lands exactly.
        {"sqrt of a square",
         [](long double a) { volatile long double x = multiply(a, a); volatile long double r = std::sqrt(x); return r; },
         [](Soft a) { return sqrt(a * a); }},
    };
    const uint64_t n = caseCount();
    for (const UnaryCase& c : cases) {
        Operands gen(0xabc0000 + static_cast<uint64_t>(c.name[1]));
        uint64_t failures = 0;
        for (uint64_t i = 0; i < n && failures < 10; ++i) {
            const Bits a = gen.next();
            const Bits want = bitsOf(c.native(nativeOf(a)));
            const Bits got = bitsOf(c.soft(Soft::fromBits(a.se, a.sig)));
            // trunc of a NaN: the library may keep a signalling one as it is.
            if (!(want == got)) {
                ++failures;
                ADD_FAILURE() << c.name << " " << show(a) << ": x87 " << show(want) << ", ours " << show(got);
            }
        }
    }
}

TEST(SoftExtended, ComparisonsMatchTheX87) {
    const uint64_t n = caseCount() / 4;
    Operands gen(77);
    uint64_t failures = 0;
    for (uint64_t i = 0; i < n && failures < 10; ++i) {
        const Bits a = gen.next();
        Bits b = i % 5 == 0 ? a : gen.next();
        if (i % 7 == 0) {
            b.se ^= 0x8000;  // +0 against -0, x against -x
        }
        volatile long double x = nativeOf(a);
        volatile long double y = nativeOf(b);
        const Soft p = Soft::fromBits(a.se, a.sig);
        const Soft q = Soft::fromBits(b.se, b.sig);
        const bool want[6] = {x == y, x != y, x < y, x <= y, x > y, x >= y};
        const bool got[6] = {p == q, p != q, p < q, p <= q, p > q, p >= q};
        for (int k = 0; k < 6; ++k) {
            if (want[k] != got[k]) {
                ++failures;
                ADD_FAILURE() << "comparison " << k << " of " << show(a) << " and " << show(b);
            }
        }
        const bool classes[4] = {std::isnan(x), std::isinf(x), std::isfinite(x), std::signbit(x)};
        const bool ours[4] = {isnan(p), isinf(p), isfinite(p), signbit(p)};
        for (int k = 0; k < 4; ++k) {
            if (classes[k] != ours[k]) {
                ++failures;
                ADD_FAILURE() << "class test " << k << " of " << show(a);
            }
        }
    }
}

TEST(SoftExtended, ConversionsMatchTheX87) {
    const uint64_t n = caseCount();
    std::mt19937_64 rng(99);
    Operands gen(100);
    uint64_t failures = 0;
    for (uint64_t i = 0; i < n && failures < 10; ++i) {
        // In from float, double and the integers.
        const uint64_t raw = rng();
        float f;
        const uint32_t f32 = static_cast<uint32_t>(raw);
        std::memcpy(&f, &f32, 4);
        double d;
        std::memcpy(&d, &raw, 8);
        const long long ll = static_cast<long long>(raw) >> (rng() % 64);
        const unsigned long long ull = raw >> (rng() % 64);
        const int small = static_cast<int>(static_cast<int32_t>(raw >> 7));
        struct In {
            Bits want;
            Bits got;
            const char* what;
        };
        volatile float vf = f;
        volatile double vd = d;
        volatile long long vll = ll;
        volatile unsigned long long vull = ull;
        volatile int vi = small;
        const In ins[] = {
            {bitsOf(static_cast<long double>(vf)), bitsOf(Soft(f)), "from float"},
            {bitsOf(static_cast<long double>(vd)), bitsOf(Soft(d)), "from double"},
            {bitsOf(static_cast<long double>(vll)), bitsOf(Soft(ll)), "from long long"},
            {bitsOf(static_cast<long double>(vull)), bitsOf(Soft(ull)), "from unsigned long long"},
            {bitsOf(static_cast<long double>(vi)), bitsOf(Soft(small)), "from int"},
        };
        for (const In& in : ins) {
            if (!(in.want == in.got)) {
                ++failures;
                ADD_FAILURE() << in.what << " " << std::hex << raw << ": x87 " << show(in.want) << ", ours "
                              << show(in.got);
            }
        }
        // Out to float and double, rounded; NaNs compared by their bits too.
        Bits a = gen.next();
        if (i % 3 == 0) {
            // Near the float and double ranges' ends, where they go denormal.
            const int ends[] = {16383 - 126, 16383 - 149, 16383 + 127, 16383 - 1022, 16383 - 1074, 16383 + 1023};
            a.se = static_cast<uint16_t>((a.se & 0x8000) | (ends[rng() % 6] + static_cast<int>(rng() % 5) - 2));
            a.sig |= 0x8000000000000000ull;
        }
        volatile long double x = nativeOf(a);
        const Soft s = Soft::fromBits(a.se, a.sig);
        const float nf = static_cast<float>(x);
        const double nd = static_cast<double>(x);
        const float sf = static_cast<float>(s);
        const double sd = static_cast<double>(s);
        if (std::memcmp(&nf, &sf, 4) != 0 || std::memcmp(&nd, &sd, 8) != 0) {
            ++failures;
            ADD_FAILURE() << "to float or double: " << show(a);
        }
        // Truncation to the integers, where the value fits.
        const long double t = std::trunc(x);
        if (std::isfinite(t) && t > -9.2e18L && t < 9.2e18L) {
            const long long nl = static_cast<long long>(x);
            if (nl != static_cast<long long>(s)) {
                ++failures;
                ADD_FAILURE() << "to long long: " << show(a);
            }
            if (t > -2147483648.0L && t < 2147483648.0L && static_cast<int>(x) != static_cast<int>(s)) {
                ++failures;
                ADD_FAILURE() << "to int: " << show(a);
            }
            if (t > -32768.0L && t < 32768.0L && static_cast<short>(x) != static_cast<short>(s)) {
                ++failures;
                ADD_FAILURE() << "to short: " << show(a);
            }
        }
    }
}

// Every pair of the format's edge operands, both signs of each, through the
// operations that open with the special-operand table: zeros, infinities,
// NaNs of both kinds, denormals and the encodings the random operands never
// give (a pseudo-denormal, which the x87 takes as a normal of exponent 1;
// unnormals, pseudo-infinities and pseudo-NaNs, which are invalid).
TEST(SoftExtended, EdgeOperandsMatchTheX87) {
    const Bits magnitudes[] = {
        {0x0000, 0x0000000000000000ull},  // zero
        {0x0000, 0x0000000000000001ull},  // the smallest denormal
        {0x0000, 0x4000000000000123ull},  // a denormal
        {0x0000, 0x8000000000000000ull},  // pseudo-denormals
        {0x0000, 0xC000000000000001ull},
        {0x0001, 0x8000000000000000ull},  // the smallest normal
        {0x3FFF, 0x8000000000000000ull},  // one
        {0x3FFE, 0xC000000000000000ull},  // three quarters
        {0x7FFE, 0xFFFFFFFFFFFFFFFFull},  // the largest
        {0x7FFF, 0x8000000000000000ull},  // infinity
        {0x7FFF, 0xC000000000000000ull},  // quiet NaNs
        {0x7FFF, 0xC000000000000001ull},
        {0x7FFF, 0x8000000000000001ull},  // signalling NaNs
        {0x7FFF, 0xA000000000000000ull},
        {0x3FFF, 0x4000000000000000ull},  // unnormals
        {0x0001, 0x0000000000000001ull},
        {0x7FFF, 0x0000000000000000ull},  // pseudo-infinity
        {0x7FFF, 0x4000000000000001ull},  // pseudo-NaNs
        {0x7FFF, 0x0000000000000001ull},
    };
    std::vector<Bits> operands;
    for (const Bits& m : magnitudes) {
        operands.push_back(m);
        operands.push_back({static_cast<uint16_t>(m.se | 0x8000), m.sig});
    }
    const BinaryCase binary[] = {
        {"add", add, [](Soft a, Soft b) { return a + b; }, false},
        {"subtract", subtract, [](Soft a, Soft b) { return a - b; }, false},
        {"multiply", multiply, [](Soft a, Soft b) { return a * b; }, false},
        {"divide", divide, [](Soft a, Soft b) { return a / b; }, false},
    };
    // Every fault counted, the first few shown.
    int failures = 0;
    auto fault = [&failures]() { return ++failures <= 10; };
    for (const Bits& a : operands) {
        const Soft p = Soft::fromBits(a.se, a.sig);
        volatile long double x = nativeOf(a);
        volatile long double root = std::sqrt(x);
        if (!(bitsOf(root) == bitsOf(sqrt(p))) && fault()) {
            ADD_FAILURE() << "sqrt " << show(a) << ": x87 " << show(bitsOf(root)) << ", ours " << show(bitsOf(sqrt(p)));
        }
        const float nf = static_cast<float>(x);
        const double nd = static_cast<double>(x);
        const float sf = static_cast<float>(p);
        const double sd = static_cast<double>(p);
        if ((std::memcmp(&nf, &sf, 4) != 0 || std::memcmp(&nd, &sd, 8) != 0) && fault()) {
            ADD_FAILURE() << "to float or double: " << show(a);
        }
        for (const Bits& b : operands) {
            const Soft q = Soft::fromBits(b.se, b.sig);
            for (const BinaryCase& c : binary) {
                const Bits want = bitsOf(c.native(nativeOf(a), nativeOf(b)));
                const Bits got = bitsOf(c.soft(p, q));
                if (!(want == got) && fault()) {
                    ADD_FAILURE() << c.name << " " << show(a) << " " << show(b) << ": x87 " << show(want)
                                  << ", ours " << show(got);
                }
            }
            volatile long double y = nativeOf(b);
            const bool want[6] = {x == y, x != y, x < y, x <= y, x > y, x >= y};
            const bool got[6] = {p == q, p != q, p < q, p <= q, p > q, p >= q};
            for (int k = 0; k < 6; ++k) {
                if (want[k] != got[k] && fault()) {
                    ADD_FAILURE() << "comparison " << k << " of " << show(a) << " and " << show(b);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// The square root's first estimate is a double's: a significand within
// 2^11 of its largest rounds it to 2^128, whose root no 64-bit integer
// holds.  Those, at exponents of both parities, beside the x87.
TEST(SoftExtended, SquareRootsOfTheLargestSignificandsMatchTheX87) {
    std::mt19937_64 rng(2048);
    int failures = 0;
    for (int i = 0; i < 4096 && failures < 10; ++i) {
        const uint64_t sig = i < 2048 ? ~static_cast<uint64_t>(i) : ~(rng() & 0x7FFFF);
        const uint16_t se = static_cast<uint16_t>(16383 - 8 + i % 17);
        const Bits a{se, sig};
        volatile long double x = nativeOf(a);
        volatile long double want = std::sqrt(x);
        const Bits got = bitsOf(sqrt(Soft::fromBits(a.se, a.sig)));
        if (!(bitsOf(want) == got)) {
            ++failures;
            ADD_FAILURE() << "sqrt " << show(a) << ": x87 " << show(bitsOf(want)) << ", ours " << show(got);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(SoftExtended, OutOfRangeIntegersAreTheLowestValue) {
    const Soft cases[] = {Soft(1e30), Soft(-1e30), Soft(std::nan("")), Soft(INFINITY), Soft(40000.0), Soft(3e9)};
    EXPECT_EQ(static_cast<long long>(cases[0]), INT64_MIN);
    EXPECT_EQ(static_cast<long long>(cases[1]), INT64_MIN);
    EXPECT_EQ(static_cast<int>(cases[2]), INT32_MIN);
    EXPECT_EQ(static_cast<int>(cases[3]), INT32_MIN);
    EXPECT_EQ(static_cast<short>(cases[4]), INT16_MIN);
    EXPECT_EQ(static_cast<int>(cases[5]), INT32_MIN);
    EXPECT_EQ(static_cast<long long>(Soft(-9223372036854775808.0)), INT64_MIN);
    EXPECT_EQ(static_cast<short>(Soft(-32768.9)), -32768);
    EXPECT_EQ(static_cast<short>(Soft(32767.9)), 32767);
}

// The table arguments of the fixed-point trigonometry: sine and cosine are
// not the x87's own, but close enough that every truncated entry agrees.
TEST(SoftExtended, TrigTableEntriesMatchTheX87) {
    for (int k = 0; k < TRIG_ENTRIES; ++k) {
        volatile long double step = TRIG_STEP;
        const long double a = static_cast<long double>(2 * k) * step + TRIG_PHASE;
        const Soft s = Soft(2 * k) * TRIG_STEP + TRIG_PHASE;
        ASSERT_TRUE(bitsOf(a) == bitsOf(s)) << k;
        EXPECT_EQ(static_cast<int32_t>(TRIG_SCALE * std::sin(a)), static_cast<int32_t>(Soft(TRIG_SCALE) * sin(s)))
            << "sin " << k;
        EXPECT_EQ(static_cast<int32_t>(TRIG_SCALE * std::cos(a)), static_cast<int32_t>(Soft(TRIG_SCALE) * cos(s)))
            << "cos " << k;
        // And far closer than the table needs.
        EXPECT_NEAR(static_cast<double>(std::sin(a)), static_cast<double>(sin(s)), 1e-17) << k;
    }
}

}  // namespace

#endif
