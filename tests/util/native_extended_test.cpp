// The hardware extended type's own truncations against the coprocessor's:
// trunc and the conversions to the integers avoid the control-word switch
// the compiler's conversions make, and must still give the x87's answer
// for every value, bit for bit, on both sides of every range edge.
#include <cfloat>

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "util/extended_operands.h"
#include "util/native_extended.h"

// This type's encoding, beside bitsOf(long double).
namespace extended_test {
inline Bits bitsOf(NativeExtended v) { return {v.signAndExponent(), v.significand()}; }
}  // namespace extended_test

namespace {

using namespace extended_test;

// The coprocessor's answers, forced through memory so that none is folded
// at compile time.
struct Reference {
    Bits trunc;
    long long toLongLong;
    int toInt;
    short toShort;
};

Reference x87(long double v) {
    volatile long double x = v;
    volatile long double t = std::trunc(x);
    volatile long long ll = static_cast<long long>(x);
    volatile int i = static_cast<int>(x);
    volatile short s = static_cast<short>(x);
    return {bitsOf(t), ll, i, s};
}

Reference ours(long double v) {
    volatile long double x = v;
    const NativeExtended e = NativeExtended::fromBits(bitsOf(x).se, bitsOf(x).sig);
    return {bitsOf(trunc(e)), static_cast<long long>(e), static_cast<int>(e), static_cast<short>(e)};
}

int compare(long double v, int& failures) {
    const Reference want = x87(v);
    const Reference got = ours(v);
    const char* what = nullptr;
    if (!(want.trunc == got.trunc)) {
        what = "trunc";
    } else if (want.toLongLong != got.toLongLong) {
        what = "to long long";
    } else if (want.toInt != got.toInt) {
        what = "to int";
    } else if (want.toShort != got.toShort) {
        what = "to short";
    }
    if (what != nullptr && failures++ < 10) {
        ADD_FAILURE() << what << " of " << show(bitsOf(v)) << " (" << static_cast<double>(v) << "): x87 "
                      << show(want.trunc) << " " << want.toLongLong << " " << want.toInt << " " << want.toShort
                      << ", ours " << show(got.trunc) << " " << got.toLongLong << " " << got.toInt << " "
                      << got.toShort;
    }
    return what == nullptr ? 0 : 1;
}

TEST(NativeExtended, TruncationsMatchTheX87AtEveryRangeEdge) {
    // Each edge the fast paths test (2^15, 2^31, 2^53, 2^63) and the units
    // and halves next to zero, with their neighbours: whole numbers, the
    // next value of the format up and down, and the halfway points.
    const long double edges[] = {0.0L, 0.5L, 1.0L, 1.5L, 2.5L, 0x1p15L, 0x1p31L, 0x1p53L, 0x1p63L, 0x1p64L};
    std::vector<long double> values;
    for (const long double edge : edges) {
        for (const long double sign : {1.0L, -1.0L}) {
            const long double e = sign * edge;
            for (const long double d : {-1.0L, -0.5L, 0.0L, 0.5L, 1.0L}) {
                values.push_back(e + d);
            }
            values.push_back(std::nextafter(e, INFINITY));
            values.push_back(std::nextafter(e, -INFINITY));
            values.push_back(std::nextafter(e + 1, INFINITY));
            values.push_back(std::nextafter(e - 1, -INFINITY));
        }
    }
    values.push_back(-0.0L);
    values.push_back(LDBL_TRUE_MIN);
    values.push_back(-LDBL_TRUE_MIN);
    values.push_back(LDBL_MAX);
    values.push_back(-LDBL_MAX);
    values.push_back(INFINITY);
    values.push_back(-INFINITY);
    values.push_back(std::nanl(""));
    int failures = 0;
    for (const long double v : values) {
        compare(v, failures);
    }
    EXPECT_EQ(failures, 0);
}

TEST(NativeExtended, TruncationsMatchTheX87OnRandomOperands) {
    // Every class of the format, and values spread over the integer ranges
    // with a random fraction, where the fast paths do their work.
    Operands gen(0x7a0c);
    std::mt19937_64 rng(17);
    const uint64_t n = caseCount();
    int failures = 0;
    for (uint64_t i = 0; i < n && failures < 10; ++i) {
        compare(nativeOf(gen.next()), failures);
        const int bits = static_cast<int>(rng() % 66);
        const long double whole = std::ldexp(static_cast<long double>(rng() >> 11), bits - 53);
        const long double fraction = static_cast<long double>(rng() >> 11) * 0x1p-53L;
        compare((rng() & 1) != 0 ? whole + fraction : -(whole + fraction), failures);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace

#endif
