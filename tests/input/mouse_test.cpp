/*
 * Drives mouseCall and waitMouseRelease against the emulated driver in pc::mouse, checking the
 * returned value, which of the three in-out arguments change, and how many driver calls were made.
 */
#include "input/mouse.h"

#include "platform/devices.h"
#include "support/machine.h"

namespace {

// The steps build on each other: reset leaves the cursor level so that function 2 takes it to -2
// and function 1 back to -1.
TEST_F(MachineTest, MouseCallCopiesOutWhatEachFunctionDefines) {
    int16_t a = 7, b = 8, c = 9;
    EXPECT_EQ(mouseCall(0, a, b, c), -1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 2);  // buttons
    EXPECT_EQ(mouseCall(2, a, b, c), 1);
    EXPECT_EQ(pc::mouse.cursorLevel, -2);
    EXPECT_EQ(mouseCall(1, a, b, c), 1);
    EXPECT_EQ(pc::mouse.cursorLevel, -1);
    pc::setMouseButtons(1);
    EXPECT_EQ(mouseCall(3, a, b, c), 1);
    EXPECT_EQ(a, 320);
    EXPECT_EQ(b, 100);
    EXPECT_EQ(c, 1);
    pc::moveMouse(-10, 4);
    // A marker value: function 11 reports motion in a and b and must leave c alone.
    c = 55;
    EXPECT_EQ(mouseCall(11, a, b, c), 1);
    EXPECT_EQ(a, -10);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 55);
    // Read and cleared: no motion since gives 0, 0.
    EXPECT_EQ(mouseCall(11, a, b, c), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    a = 30, b = 40, c = 60;
    EXPECT_EQ(mouseCall(26, a, b, c), 1);
    EXPECT_EQ(pc::mouse.horizontalSpeed, 30);
    EXPECT_EQ(pc::mouse.verticalSpeed, 40);
    EXPECT_EQ(pc::mouse.doubleSpeedThreshold, 60);
}

TEST_F(MachineTest, UnsupportedFunctionIsReturnedWithoutADriverCall) {
    // These numbers lie around the handled ones. Since -1 is also what a successful reset returns,
    // the call counter is what proves the driver was not reached.
    for (int16_t fn : {4, 5, 12, 25, 27, -1}) {
        int16_t a = 1, b = 2, c = 3;
        const uint32_t before = pc::mouse.calls;
        EXPECT_EQ(mouseCall(fn, a, b, c), fn);
        EXPECT_EQ(pc::mouse.calls, before);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(c, 3);
    }
}

TEST_F(MachineTest, NoDriverAnswersResetWithZero) {
    pc::mouse.present = false;
    int16_t a = 0, b = 0, c = 0;
    EXPECT_EQ(mouseCall(0, a, b, c), 0);
    pc::moveMouse(5, 5);
    // Still returns 1 with no driver, but the motion of 5, 5 is not reported.
    EXPECT_EQ(mouseCall(11, a, b, c), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(MachineTest, WaitMouseReleaseWithNoButtonCallsNothing) {
    int16_t a = 5, b = 6, c = 0;
    waitMouseRelease(a, b, c);
    EXPECT_EQ(pc::mouse.calls, 0u);
    EXPECT_EQ(a, 5);
}

TEST_F(MachineTest, WaitMouseReleaseReturnsAfterTheFirstQueryWithoutButtons) {
    int16_t a = 0, b = 0, c = 1;
    // From the starting column 320, a move of 16 gives the 336 expected below.
    pc::moveMouse(16, 0);
    waitMouseRelease(a, b, c);  // the driver reports no buttons held
    EXPECT_EQ(pc::mouse.calls, 1u);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(a, 336);
    EXPECT_EQ(b, 100);
}

}  // namespace
