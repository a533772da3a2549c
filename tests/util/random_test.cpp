/*
 * Pins the seeded generator to a known sequence, checks that reseeding replays it, and samples its
 * range. The generator keeps state between calls, so every stretch of draws reseeds first.
 */
#include "util/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomTest, TheStandardsExampleSequence) {
    // The C standard's portable generator, seeded with 1.
    seedRandom(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int value : expected) {
        EXPECT_EQ(nextRandom(), value);
    }
}

TEST(RandomTest, SameSeedSameSequenceAndAlwaysInRange) {
    seedRandom(65535);
    int first[50];
    for (int& v : first) {
        v = nextRandom();
    }
    seedRandom(65535);
    for (int v : first) {
        EXPECT_EQ(nextRandom(), v);
    }
    seedRandom(0);
    // Each extreme starts at the opposite bound, so the draws themselves must bring it to the
    // right end.
    int lowest = RANDOM_MAX;
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_MAX);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, RANDOM_MAX - 10);
}

}  // namespace
