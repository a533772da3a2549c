// The software extended type against the x87 itself: on x86 long double is
// the 80-bit format, so every operation is compared bit for bit with the
// hardware over operands drawn from every class of value.
// SOFTBODY_EXTENDED_CASES sets the number of random cases per operation
// (default 2,000,000) for a long run.
#include "util/soft_extended.h"

#include <bit>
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
#include "util/vec3.h"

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

// Floats for the shortcuts of util/vec3.h: every class (zeros, denormals,
// infinities, NaNs of either kind and any payload), magnitudes near the
// ends of the range, and pairs close together (differences that cancel).
float someFloat(std::mt19937_64& rng, float near) {
    const uint32_t raw = static_cast<uint32_t>(rng());
    float f;
    switch (rng() % 8) {
    case 0: {  // any bits at all
        std::memcpy(&f, &raw, 4);
        return f;
    }
    case 1: {  // near the other operand: a few units away
        uint32_t bits;
        std::memcpy(&bits, &near, 4);
        bits += static_cast<uint32_t>(static_cast<int>(rng() % 9) - 4);
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case 2: {  // the range's ends and the special values
        const float ends[] = {0.0f, -0.0f, FLT_MIN, FLT_TRUE_MIN, FLT_MAX, INFINITY, -INFINITY, NAN,
                              std::nextafter(FLT_MIN, 0.0f), 1.0f, -1.0f};
        return ends[rng() % std::size(ends)];
    }
    default: {  // the simulation's own magnitudes
        const uint32_t bits = (raw & 0x807FFFFFu) | ((127u - 20u + static_cast<uint32_t>(rng() % 40)) << 23);
        std::memcpy(&f, &bits, 4);
        return f;
    }
    }
}

uint32_t floatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The same float.  On the x87 a NaN need only be a NaN: which one the
// Extended expressions give depends on whether the compiler did them on the
// coprocessor or in SSE, its choice wherever the numbers agree.
bool sameFloat(float want, float got) {
    return floatBits(want) == floatBits(got) || (!EXTENDED_IN_SOFTWARE && std::isnan(want) && std::isnan(got));
}

// The shortcuts against the x87's own evaluation of the expressions they
// stand for, bit for bit, NaNs included: one operation on two floats
// stored at once, and vectorLength's length.  On the software arithmetic
// these are the machine's float and double operations; on the x87 they
// are the expressions themselves, as the compiler makes them.
TEST(SoftExtended, FloatShortcutsMatchTheX87) {
    std::mt19937_64 rng(0xf10a7);
    const uint64_t n = caseCount();
    int failures = 0;
    for (uint64_t i = 0; i < n && failures < 10; ++i) {
        const float a = someFloat(rng, 1.0f);
        const float b = someFloat(rng, a);
        volatile long double x = a;
        volatile long double y = b;
        const float want[4] = {static_cast<float>(x + y), static_cast<float>(x - y), static_cast<float>(x * y),
                               static_cast<float>(x / y)};
        const float got[4] = {roundedSum(a, b), roundedDifference(a, b), roundedProduct(a, b), roundedQuotient(a, b)};
        for (int k = 0; k < 4; ++k) {
            if (!sameFloat(want[k], got[k])) {
                ++failures;
                ADD_FAILURE() << "operation " << k << " of " << std::hex << floatBits(a) << " and " << floatBits(b)
                              << ": x87 " << floatBits(want[k]) << ", ours " << floatBits(got[k]);
            }
        }
        const Float3 v{a, b, someFloat(rng, b)};
        volatile long double vx = v.x;
        volatile long double vy = v.y;
        volatile long double vz = v.z;
        volatile long double sum = vz * vz + vy * vy;
        sum = sum + vx * vx;
        volatile long double root = std::sqrt(sum);
        const float length = static_cast<float>(root);
        if (!sameFloat(length, roundedLength(v))) {
            ++failures;
            ADD_FAILURE() << "length of " << std::hex << floatBits(v.x) << " " << floatBits(v.y) << " "
                          << floatBits(v.z) << ": x87 " << floatBits(length) << ", ours "
                          << floatBits(roundedLength(v));
        }
    }
    EXPECT_EQ(failures, 0);
}

// Lengths that come within 2^-50 or so of a midpoint between two floats,
// where the double evaluation cannot settle the rounding: (b, a, 0) with
// b small beside a, so that a^2 + b^2 is rounded in both arithmetics, and
// b^2 about a times a's unit in the last place, so that the length is about
// a plus half that unit.
TEST(SoftExtended, LengthsNearAFloatMidpointMatchTheX87) {
    std::mt19937_64 rng(31);
    int failures = 0;
    for (int i = 0; i < 400000 && failures < 10; ++i) {
        const float a = std::bit_cast<float>(0x41800000u | (static_cast<uint32_t>(rng()) & 0x7FFFFFu));
        const double unit = static_cast<double>(std::nextafter(a, INFINITY)) - a;
        float b = static_cast<float>(std::sqrt(a * unit + unit * unit / 4));
        b = std::bit_cast<float>(std::bit_cast<uint32_t>(b) + static_cast<uint32_t>(rng() % 64) - 32u);
        const Float3 v{b, a, 0.0f};
        volatile long double vx = v.x;
        volatile long double vy = v.y;
        volatile long double vz = v.z;
        volatile long double sum = vz * vz + vy * vy;
        sum = sum + vx * vx;
        volatile long double root = std::sqrt(sum);
        const float want = static_cast<float>(root);
        if (floatBits(want) != floatBits(roundedLength(v))) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << "length of " << b << " " << a << ": x87 " << want << ", ours "
                          << roundedLength(v);
        }
    }
    EXPECT_EQ(failures, 0);
}

// floatRoundingSettled's promise: when it says an approximation is settled
// for so many roundings, every double within that many units in the last
// place of it rounds to the same float.  Approximations at and around
// midpoints between floats, the float normals' lower end and the largest
// float's rounding edge.
TEST(SoftExtended, SettledRoundingsRoundAlike) {
    std::mt19937_64 rng(57);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        double centre;
        switch (i % 4) {
        case 0:
            centre = FLT_MIN;
            break;
        case 1:
            centre = static_cast<double>(FLT_MAX) + 0x1p103;  // the midpoint above the largest float
            break;
        default: {
            // The midpoint above a float between the smallest normal and
            // the largest.
            const float f = std::bit_cast<float>(0x00800000u + static_cast<uint32_t>(rng() % 0x7E800000u));
            centre = static_cast<double>(f) + (static_cast<double>(std::nextafter(f, INFINITY)) - f) / 2;
        }
        }
        const uint32_t roundings = 1 + static_cast<uint32_t>(rng() % 5);
        for (int offset = -80; offset <= 80 && failures < 10; ++offset) {
            double approx = centre;
            for (int k = 0; k < std::abs(offset); ++k) {
                approx = std::nextafter(approx, offset < 0 ? 0.0 : INFINITY);
            }
            if (!floatRoundingSettled(approx, roundings)) {
                continue;
            }
            const float rounded = static_cast<float>(approx);
            double below = approx;
            double above = approx;
            for (uint32_t k = 0; k < roundings; ++k) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, INFINITY);
            }
            if (floatBits(static_cast<float>(below)) != floatBits(rounded) ||
                floatBits(static_cast<float>(above)) != floatBits(rounded)) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << approx << " settled for " << roundings << " roundings, but "
                              << below << " or " << above << " rounds otherwise";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace

#endif
