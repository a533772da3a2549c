/*
 * Checks the emulated PC devices through the doors a program uses: port reads and writes, the
 * video mode call, the tick count, keyboard bytes and the mouse interrupt. The tests also set and
 * read the shared state in pc::vga, pc::kbc and pc::mouse directly, and move time by hand with
 * pc::setTime, so each result follows from the numbers given. Keyboard bytes wait until the
 * platform is polled or its interrupts are serviced, and only then reach a handler.
 */
#include "platform/devices.h"
#include "support/machine.h"

namespace {

using pc::inPort;
using pc::outPort;

TEST_F(MachineTest, DacWriteProtocolStepsThroughComponentsThenEntries) {
    outPort(0x3C8, 10);
    // Seven bytes are two whole entries and one left over: 1 to 3 fill entry 10, 4 to 6 fill entry
    // 11, and 7 is only the red of entry 12, so the index reads back as 12 with that entry still
    // incomplete.
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    for (uint8_t b : bytes) {
        outPort(0x3C9, b);
    }
    EXPECT_EQ(pc::vga.dac[10][0], 1);
    EXPECT_EQ(pc::vga.dac[10][1], 2);
    EXPECT_EQ(pc::vga.dac[10][2], 3);
    EXPECT_EQ(pc::vga.dac[11][0], 4);
    EXPECT_EQ(pc::vga.dac[11][2], 6);
    EXPECT_EQ(pc::vga.dac[12][0], 7);
    EXPECT_EQ(pc::vga.dac[12][1], 0);
    EXPECT_EQ(inPort(0x3C8), 12);
}

TEST_F(MachineTest, DacIndexWrapsAfterEntry255AndKeepsSixBits) {
    outPort(0x3C8, 255);
    // Only the low six bits are kept: 0xFF becomes 0x3F and 0x40 becomes 0. The fourth byte, 9,
    // follows a full entry 255 and so lands in the red of entry 0.
    for (uint8_t b : {0xFF, 0x40, 0x3F, 9}) {
        outPort(0x3C9, b);
    }
    EXPECT_EQ(pc::vga.dac[255][0], 0x3F);
    EXPECT_EQ(pc::vga.dac[255][1], 0x00);
    EXPECT_EQ(pc::vga.dac[255][2], 0x3F);
    EXPECT_EQ(pc::vga.dac[0][0], 9);
}

TEST_F(MachineTest, DacReadProtocolAndState) {
    pc::vga.dac[7][0] = 11;
    pc::vga.dac[7][1] = 22;
    pc::vga.dac[7][2] = 33;
    pc::vga.dac[8][0] = 44;
    outPort(0x3C7, 7);
    EXPECT_EQ(inPort(0x3C7), 3);
    EXPECT_EQ(inPort(0x3C9), 11);
    EXPECT_EQ(inPort(0x3C9), 22);
    EXPECT_EQ(inPort(0x3C9), 33);
    EXPECT_EQ(inPort(0x3C9), 44);
    outPort(0x3C8, 0);
    EXPECT_EQ(inPort(0x3C7), 0);
    // A new index starts again at red.
    outPort(0x3C9, 1);
    outPort(0x3C8, 5);
    outPort(0x3C9, 2);
    EXPECT_EQ(pc::vga.dac[5][0], 2);
    EXPECT_EQ(pc::vga.dac[0][0], 1);
}

TEST_F(MachineTest, ModeRequestsAreRecordedAndClearTheFrame) {
    pc::vga.frame[123] = 9;
    pc::setVideoMode(0x13);
    pc::setVideoMode(3);
    EXPECT_EQ(pc::vga.mode, 3);
    ASSERT_EQ(pc::vga.modeRequests, 2u);
    EXPECT_EQ(pc::vga.modeLog[0], 0x13);
    EXPECT_EQ(pc::vga.modeLog[1], 3);
    EXPECT_EQ(pc::vga.frame[123], 0);
}

TEST_F(MachineTest, RetraceBitFollowsTheRefreshAndForcedReads) {
    EXPECT_EQ(pc::readInputStatus() & 8, 0);
    // The extra 10 ns steps past the edge, which the integer division rounds down.
    pc::setTime(pc::REFRESH_NANOS * 412 / 449 + 10);
    EXPECT_EQ(pc::readInputStatus() & 8, 8);
    pc::setTime(pc::REFRESH_NANOS * 414 / 449 + 10);
    EXPECT_EQ(pc::readInputStatus() & 8, 0);
    pc::vga.forcedRetraceReads = 2;
    EXPECT_EQ(pc::readInputStatus(), 8);
    EXPECT_EQ(pc::readInputStatus(), 8);
    EXPECT_EQ(pc::readInputStatus(), 0);
    EXPECT_EQ(pc::vga.statusReads, 6u);
}

TEST_F(MachineTest, UnknownPortsFloatHigh) { EXPECT_EQ(inPort(0x378), 0xFF); }

TEST_F(MachineTest, TicksAdvanceAtTheTimerRateAndWrapAtMidnight) {
    EXPECT_EQ(pc::biosTicks(), 0u);
    pc::setTime(pc::NANOS_PER_SECOND * 10);
    EXPECT_EQ(pc::biosTicks(), 182u);  // 10 s x 18.2065 a second
    pc::setTime(3600ull * pc::NANOS_PER_SECOND);
    EXPECT_EQ(pc::biosTicks(), 65543u);
    freshMachine(pc::TICKS_PER_DAY - 1);
    EXPECT_EQ(pc::biosTicks(), pc::TICKS_PER_DAY - 1);
    // A tenth of a second is 1.82 ticks, so the count moves once, from the day's last tick to 0.
    pc::setTime(pc::NANOS_PER_SECOND / 10);  // one tick and a bit later
    EXPECT_EQ(pc::biosTicks(), 0u);
}

TEST_F(MachineTest, KeyboardBytesRaiseTheCurrentVectorInOrder) {
    static uint8_t seen[4];
    static int count;
    // The handler has no captures, so its results go to statics, and those would keep the count of
    // an earlier run in the same process.
    count = 0;
    pc::setKeyboardVector([] { seen[count++] = pc::inPort(0x60); });
    pc::raiseKeyboardByte(0x1E);
    pc::raiseKeyboardByte(0x9E);
    EXPECT_EQ(count, 0);  // nothing until the program touches the platform
    pc::poll();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(seen[0], 0x1E);
    EXPECT_EQ(seen[1], 0x9E);
}

TEST_F(MachineTest, DefaultKeyboardHandlerTakesAndAcknowledgesTheByte) {
    pc::raiseKeyboardByte(0x2C);
    pc::serviceInterrupts();
    EXPECT_EQ(pc::kbc.biosBytes, 1u);
    EXPECT_EQ(pc::kbc.lastBiosByte, 0x2C);
    EXPECT_EQ(pc::kbc.endOfInterrupts, 1u);
}

TEST_F(MachineTest, MouseDriverFunctions) {
    pc::Registers r;
    r.ax = 0;
    pc::mouseInterrupt(r);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    pc::moveMouse(10, -6);
    pc::moveMouse(5, 0);
    r = {};
    r.ax = 0x0B;
    pc::mouseInterrupt(r);
    EXPECT_EQ(static_cast<int16_t>(r.cx), 15);
    EXPECT_EQ(static_cast<int16_t>(r.dx), -6);
    // Reading the motion clears it, so a second read with no movement between gives zero.
    r = {};
    r.ax = 0x0B;
    pc::mouseInterrupt(r);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
    pc::setMouseButtons(5);
    r = {};
    r.ax = 3;
    pc::mouseInterrupt(r);
    // 335 and 97 are 15 right and 3 up from 320,100: the upward motion of 6 counts half.
    EXPECT_EQ(r.cx, 335);
    EXPECT_EQ(r.dx, 97);
    EXPECT_EQ(r.bx, 5);
    r = {};
    r.ax = 0x1A;
    r.bx = 10;
    r.cx = 20;
    r.dx = 30;
    pc::mouseInterrupt(r);
    EXPECT_EQ(pc::mouse.horizontalSpeed, 10);
    EXPECT_EQ(pc::mouse.verticalSpeed, 20);
    EXPECT_EQ(pc::mouse.doubleSpeedThreshold, 30);
}

TEST_F(MachineTest, AbsentMouseDriverChangesNoRegister) {
    pc::mouse.present = false;
    pc::Registers r;
    r.ax = 0;
    r.bx = 77;
    pc::mouseInterrupt(r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 77);
    r.ax = 3;
    r.cx = 5;
    pc::mouseInterrupt(r);
    EXPECT_EQ(r.cx, 5);
}

}  // namespace
