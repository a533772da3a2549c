// The software type's sine and cosine against the native Extended's (the C
// library's sinl and cosl on the x87, which reduce every finite argument
// correctly) over every range of finite argument, up to the largest the
// format holds: the two agree to a few units in the last place of the
// result wherever the argument stands, near multiples of pi/2 too, and a
// finite argument never gives a NaN.
#include "util/soft_extended.h"

#include <cfloat>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "util/extended_operands.h"

#if LDBL_MANT_DIG == 64

namespace {

using Soft = SoftExtended;

long double nativeOfSoft(Soft v) { return extended_test::nativeOf({v.signAndExponent(), v.significand()}); }

Soft softOf(long double v) {
    const extended_test::Bits b = extended_test::bitsOf(v);
    return Soft::fromBits(b.se, b.sig);
}

// How many units in the last place of want lie between got and want.
long double ulpsApart(long double got, long double want) {
    if (got == want) {
        return 0;
    }
    const int e = std::max(std::ilogb(want), LDBL_MIN_EXP - 1);
    return std::fabs(got - want) / std::ldexp(1.0L, e - 63);
}

struct Band {
    const char* name;
    int lowExponent;   // arguments from 2^low
    int highExponent;  // to 2^high
};

void PrintTo(const Band& b, std::ostream* os) { *os << b.name; }

class SoftTrig : public ::testing::TestWithParam<Band> {};

TEST_P(SoftTrig, AgreesWithTheX87ToAFewUnits) {
    std::mt19937_64 random(static_cast<uint64_t>(GetParam().lowExponent) * 7919u + 1u);
    long double worst = 0;
    long double worstAt = 0;
    for (int i = 0; i < 20000; ++i) {
        const int e = GetParam().lowExponent +
                      static_cast<int>(random() % static_cast<uint64_t>(GetParam().highExponent - GetParam().lowExponent));
        long double x = std::ldexp(static_cast<long double>(random() | (1ull << 63)) / 0x1p63L, e);
        if ((random() & 1) != 0) {
            x = -x;
        }
        const Soft s = softOf(x);
        for (int which = 0; which < 2; ++which) {
            const long double want = which == 0 ? std::sin(x) : std::cos(x);
            const long double got = nativeOfSoft(which == 0 ? sin(s) : cos(s));
            ASSERT_FALSE(std::isnan(got)) << (which == 0 ? "sin " : "cos ") << static_cast<double>(x);
            const long double apart = ulpsApart(got, want);
            if (apart > worst) {
                worst = apart;
                worstAt = x;
            }
        }
    }
    EXPECT_LE(worst, 4.0L) << "at " << static_cast<double>(worstAt);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SoftTrig,
                         ::testing::Values(Band{"Tiny", -80, -2}, Band{"FirstTurns", -2, 4}, Band{"Tables", 4, 20},
                                           Band{"PastTheOldLimit", 20, 40}, Band{"UpToFsinsLimit", 40, 63},
                                           Band{"PastFsinsLimit", 63, 200}, Band{"Huge", 200, 16383}),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments next to multiples of pi/2, where the reduced argument loses
// most of its leading bits to cancellation: the remainder is worked out
// from enough bits of 2/pi that the result keeps its own.
TEST(SoftTrig, NearMultiplesOfHalfPiTheResultKeepsItsBits) {
    for (long long k = 1; k < 2000000000LL; k = k * 3 + 1) {
        const long double x = static_cast<long double>(k) * 1.5707963267948966192313216916397514L;
        for (const long double y : {std::nextafter(x, 0.0L), x, std::nextafter(x, 1e30L)}) {
            const Soft s = softOf(y);
            EXPECT_LE(ulpsApart(nativeOfSoft(sin(s)), std::sin(y)), 4.0L) << "sin " << k;
            EXPECT_LE(ulpsApart(nativeOfSoft(cos(s)), std::cos(y)), 4.0L) << "cos " << k;
        }
    }
}

TEST(SoftTrig, ZerosInfinitiesAndNaNsAreTheX87s) {
    for (const long double x : {0.0L, -0.0L, HUGE_VALL, -HUGE_VALL, std::nanl("")}) {
        const Soft s = softOf(x);
        const extended_test::Bits sinBits = extended_test::bitsOf(std::sin(x));
        const extended_test::Bits cosBits = extended_test::bitsOf(std::cos(x));
        EXPECT_EQ(sin(s).signAndExponent(), sinBits.se) << static_cast<double>(x);
        EXPECT_EQ(cos(s).signAndExponent(), cosBits.se) << static_cast<double>(x);
        EXPECT_EQ(std::isnan(std::sin(x)), isnan(sin(s)));
    }
}

}  // namespace

#endif
