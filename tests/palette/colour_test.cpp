#include "palette/colour.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "display/graphics.h"
#include "frontend/common/finish.h"
#include "frontend/headless/headless_host.h"
#include "input/keyboard.h"
#include "platform/devices.h"
#include "support/machine.h"

namespace {

class ColourTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::memset(workPalette, 0, sizeof workPalette);
    }
    static void fillAll(RGB c) {
        for (RGB& e : workPalette) {
            e = c;
        }
    }
};

// --- nearestColour -------------------------------------------------------------

TEST_F(ColourTest, FirstExactMatchWins) {
    fillAll({63, 63, 63});
    workPalette[7] = {10, 20, 30};
    workPalette[9] = {10, 20, 30};
    EXPECT_EQ(nearestColour({10, 20, 30}), 7);
}

TEST_F(ColourTest, EqualDistancesGoToTheLowerIndex) {
    fillAll({63, 63, 63});
    workPalette[40] = {12, 10, 10};
    workPalette[30] = {10, 12, 10};
    workPalette[50] = {10, 10, 12};
    EXPECT_EQ(nearestColour({10, 10, 10}), 30);
}

TEST_F(ColourTest, EntryZeroIsTheFirstCandidate) {
    fillAll({63, 63, 63});
    EXPECT_EQ(nearestColour({0, 0, 0}), 0);
    EXPECT_EQ(nearestColour({63, 63, 62}), 0);
}

TEST_F(ColourTest, DistanceIsTheSumOfAbsoluteDifferences) {
    fillAll({63, 63, 63});
    // From black: entry 20 is 5 away by the sum (25 squared), entry 10 is
    // 6 away by the sum (12 squared); the sum decides.
    workPalette[10] = {2, 2, 2};
    workPalette[20] = {0, 0, 5};
    EXPECT_EQ(nearestColour({0, 0, 0}), 20);
    // Differences in either direction count alike.
    workPalette[30] = {12, 8, 11};
    EXPECT_EQ(nearestColour({10, 10, 10}), 30);
}

TEST_F(ColourTest, AgreesWithAPlainSearchOnRandomPalettes) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        // Every third round uses whole bytes, as a raw palette file may hold.
        std::uniform_int_distribution<int> component(0, round % 3 == 2 ? 255 : 63);
        // Coarse components make ties and exact matches common.
        const int coarse = round % 2 == 0 ? 1 : 16;
        for (RGB& e : workPalette) {
            e = {static_cast<uint8_t>(component(rng) / coarse * coarse), static_cast<uint8_t>(component(rng) / coarse * coarse),
                 static_cast<uint8_t>(component(rng) / coarse * coarse)};
        }
        for (int q = 0; q < 50; ++q) {
            const RGB c{static_cast<uint8_t>(component(rng)), static_cast<uint8_t>(component(rng)),
                        static_cast<uint8_t>(component(rng))};
            int best = 0;
            int bestDistance = 30000;
            for (int i = 0; i < 256; ++i) {
                const int d = std::abs(c.red - workPalette[i].red) + std::abs(c.green - workPalette[i].green) +
                              std::abs(c.blue - workPalette[i].blue);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            ASSERT_EQ(nearestColour(c), best) << "round " << round;
        }
    }
}

TEST_F(ColourTest, ComponentsBeyondTheDacRangeStillFindTheNearest) {
    fillAll({255, 255, 255});
    // Every entry is 255 or more away from black: 300 is the nearest.
    workPalette[200] = {100, 100, 100};
    workPalette[100] = {101, 100, 100};
    EXPECT_EQ(nearestColour({0, 0, 0}), 200);
    // 254 away beats 255 away.
    workPalette[50] = {85, 85, 85};
    workPalette[60] = {84, 85, 85};
    EXPECT_EQ(nearestColour({0, 0, 0}), 60);
    fillAll({255, 255, 255});
    EXPECT_EQ(nearestColour({0, 0, 0}), 0);
    EXPECT_EQ(nearestColour({255, 255, 255}), 0);
}

// --- buildBlendTable -----------------------------------------------------------

class BlendTest : public ColourTest {
protected:
    void SetUp() override {
        ColourTest::SetUp();
        std::memset(blendTable, 0xAB, sizeof blendTable);
    }
    static int position(int k, int s) { return BLEND_BASE + BLEND_ROW_STRIDE * k + (BLEND_STEPS - s); }
    // Entry i is (i mod 64, 0, 0): a mix of red v maps to entry v.
    static void redRamp() {
        for (int i = 0; i < PALETTE_ENTRIES; ++i) {
            workPalette[i] = {static_cast<uint8_t>(i & 63), 0, 0};
        }
    }
};

TEST_F(BlendTest, TheWorkedSteps) {
    redRamp();
    buildBlendTable({0, 0, 0});
    EXPECT_EQ(blendTable[position(10, 1)], 9);  // start 10, target 0
    buildBlendTable({10, 0, 0});
    EXPECT_EQ(blendTable[position(0, 1)], 0);  // start 0, target 10
    EXPECT_EQ(blendTable[position(0, 2)], 0);
    EXPECT_EQ(blendTable[position(0, 3)], 0);
    EXPECT_EQ(blendTable[position(0, 4)], 1);
}

TEST_F(BlendTest, EveryRowStepsTowardTheTargetRoundingDown) {
    redRamp();
    for (int target : {0, 63, 37}) {
        std::memset(blendTable, 0xAB, sizeof blendTable);
        buildBlendTable({static_cast<uint8_t>(target), 0, 0});
        for (int k = 0; k < BLEND_ROWS; ++k) {
            const int x0 = k & 63;
            // Step 0 is overwritten by the next row's step 31, except on
            // the last row.
            const int lastStep = k == BLEND_ROWS - 1 ? 0 : 1;
            for (int s = 31; s >= lastStep; --s) {
                const int diff = target - x0;
                const int mixed = x0 + (diff >= 0 ? s * diff / 32 : -((-s * diff + 31) / 32));
                ASSERT_EQ(blendTable[position(k, s)], mixed) << "target " << target << " row " << k << " step " << s;
            }
        }
    }
}

TEST_F(BlendTest, RowsOverlapByOnePosition) {
    redRamp();
    buildBlendTable({0, 0, 0});
    // Row 5's step 0 position holds row 6's step 31: 6 + floor(-31 * 6 / 32) = 0.
    EXPECT_EQ(position(5, 0), position(6, 31));
    EXPECT_EQ(blendTable[position(5, 0)], 0);
    EXPECT_EQ(blendTable[position(253, 0)], 253 & 63);
}

TEST_F(BlendTest, WritesNothingBeforeTheFirstRowAndEndsAtTheLastStepZero) {
    redRamp();
    buildBlendTable({20, 0, 0});
    for (int i = 0; i <= BLEND_BASE; ++i) {
        ASSERT_EQ(blendTable[i], 0xAB) << i;
    }
    EXPECT_NE(blendTable[BLEND_BASE + 1], 0xAB);
    EXPECT_EQ(BLEND_TABLE_SIZE - 1, position(253, 0));
    for (int i = BLEND_BASE + 1; i < BLEND_TABLE_SIZE; ++i) {
        ASSERT_NE(blendTable[i], 0xAB) << i;
    }
}

TEST_F(BlendTest, TargetEqualToAnEntryGivesItsFirstMatchAllAlong) {
    fillAll({63, 0, 63});
    workPalette[20] = {5, 5, 5};
    workPalette[40] = {5, 5, 5};
    buildBlendTable({5, 5, 5});
    for (int s = 31; s >= 1; --s) {
        EXPECT_EQ(blendTable[position(40, s)], 20) << s;
    }
}

TEST_F(BlendTest, AllThreeComponentsStep) {
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        workPalette[i] = {static_cast<uint8_t>(i % 4 * 20), static_cast<uint8_t>(i / 4 % 4 * 20),
                          static_cast<uint8_t>(i / 16 % 4 * 20)};
    }
    // Entry 63 is (60, 60, 60); half way to black is (30, 30, 30), whose
    // nearest entry (by the sum, lowest index on ties) is (20, 20, 20) = 21.
    buildBlendTable({0, 0, 0});
    EXPECT_EQ(blendTable[position(63, 16)], 21);
    // Step 31 of it is (1, 1, 1): entry 0.
    EXPECT_EQ(blendTable[position(63, 31)], 0);
}

// --- Esc during a build --------------------------------------------------------

void reportAndExit() {
    // Run by the host as the program ends: what the build left behind and
    // whether the display was handed back first.
    std::fprintf(stderr, "stored %d next %d mode %d handler %s", blendTable[BLEND_BASE + 32],
                 blendTable[BLEND_BASE + 31], pc::vga.mode,
                 pc::getKeyboardVector() == &keyboardIsr ? "ours" : "default");
}

TEST_F(BlendTest, EscHeldEndsTheProgramAfterTheFirstValue) {
    EXPECT_EXIT(
        {
            redRamp();
            startGraphics();
            headless::pressKey(KEY_ESC);
            headless::advance(0);
            common::setFinisher(reportAndExit);
            buildBlendTable({0, 0, 0});
        },
        ::testing::ExitedWithCode(0), "stored 0 next 171 mode 3 handler default");
}

TEST_F(BlendTest, EscWaitingInTheControllerIsSeenBecauseTheBuildPolls) {
    // The key byte is still queued when the build starts: only the build's
    // own poll can deliver it.
    EXPECT_EXIT(
        {
            redRamp();
            startGraphics();
            headless::pressKey(KEY_ESC);
            common::setFinisher(reportAndExit);
            buildBlendTable({0, 0, 0});
            std::fprintf(stderr, "the build finished");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "stored 0 next 171 mode 3 handler default");
}

}  // namespace
