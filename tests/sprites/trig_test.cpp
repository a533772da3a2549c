/*
 * Builds the sine and cosine tables and checks chosen entries, the limit of 255 and the wrap at
 * the end.
 */
#include "sprites/trig.h"

#include <gtest/gtest.h>

namespace {

TEST(TrigTables, TellingRows) {
    buildTrigTables();
    struct Row {
        int k;
        int cos;
        int sin;
    };
    // At 240, an eighth of a turn, the cosine is 180 but the sine 181.
    const Row rows[] = {{0, 255, 0},     {2, 255, 1},   {240, 180, 181}, {480, 0, 255},
                        {960, -255, 0}, {1440, 0, -255}, {1920, 255, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(cosTable[r.k], r.cos) << r.k;
        EXPECT_EQ(sinTable[r.k], r.sin) << r.k;
    }
}

TEST(TrigTables, NoEntryReaches256AndTheLastRepeatsTheFirst) {
    buildTrigTables();
    for (int k = 0; k < TRIG_ENTRIES; ++k) {
        ASSERT_LE(std::abs(sinTable[k]), 255) << k;
        ASSERT_LE(std::abs(cosTable[k]), 255) << k;
    }
    // Index 1920 is a full turn and needs an entry of its own.
    EXPECT_EQ(sinTable[1920], sinTable[0]);
    EXPECT_EQ(cosTable[1920], cosTable[0]);
}

}  // namespace
