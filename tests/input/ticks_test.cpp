#include "input/ticks.h"

#include "platform/devices.h"
#include "support/machine.h"

namespace {

// Virtual time at which the counter shows tick n (from a start of 0).
uint64_t timeOfTick(uint64_t n) {
    const unsigned __int128 clocks = static_cast<unsigned __int128>(n) * 65536;
    return static_cast<uint64_t>((clocks * pc::NANOS_PER_SECOND + pc::PIT_HZ - 1) / pc::PIT_HZ);
}

TEST_F(MachineTest, ReadTicksGivesTheCounterAndItsLowHalf) {
    freshMachine(0x0001FFFE);
    EXPECT_EQ(readTicks(), 0x0001FFFEu);
    EXPECT_EQ(readTicksLow(), 0xFFFE);
    pc::setTime(timeOfTick(3));
    EXPECT_EQ(readTicks(), 0x00020001u);
    EXPECT_EQ(readTicksLow(), 0x0001);
}

TEST_F(MachineTest, DelayTicksBounds) {
    struct Case {
        uint32_t start;
        uint64_t startTime;
        int32_t n;
        bool waits;
    };
    const Case cases[] = {
        {100, 0, 0, false},
        {100, 0, -5, false},
        {100, 0, 1, true},
        {100, 0, 18, true},
        // Past the largest signed count the target is negative: no wait.
        {0x7FFFFFF0u, 0, 0x20, false},
    };
    for (const Case& c : cases) {
        freshMachine(c.start);
        pc::setTime(c.startTime);
        const uint32_t before = readTicks();
        delayTicks(c.n);
        const uint32_t after = readTicks();
        if (c.waits) {
            EXPECT_EQ(after - before, static_cast<uint32_t>(c.n)) << c.n;
        } else {
            EXPECT_EQ(after, before) << c.n;
            EXPECT_EQ(pc::clock.nanos, c.startTime);
        }
    }
}

TEST_F(MachineTest, DelayOfOneEndsAtTheNextTickBoundary) {
    // Part-way into tick 0: the wait lasts only the rest of that tick.
    pc::setTime(timeOfTick(1) - 1000000);
    delayTicks(1);
    EXPECT_EQ(readTicks(), 1u);
    EXPECT_LT(pc::clock.nanos, timeOfTick(1) + 200000);
}

TEST_F(MachineTest, DelayAcrossMidnightStillEnds) {
    freshMachine(pc::TICKS_PER_DAY - 2);
    delayTicks(5);
    EXPECT_EQ(readTicks(), 3u);
}

}  // namespace
