/*
 * Checks how graphics start, stop and present a frame, against a simulated machine whose video
 * mode, keyboard vector and retrace reads can be inspected. Tests that draw call startGraphics
 * first, since it provides the back buffer, and end with stopGraphics. Both print text, which
 * StdoutCapture holds for comparison. The clip rectangle is global state that outlives a stop.
 */
#include "display/graphics.h"

#include <cstring>

#include "input/keyboard.h"
#include "platform/devices.h"
#include "support/machine.h"

namespace {

class GraphicsTest : public MachineTest {
protected:
    void TearDown() override { setKeyboardHandler(0); }
};

// Strict on all four sides, so with bounds 0 and 319 column 318 passes and 319 fails. It reads the
// global ClipRect, so the answer follows the latest setClipRect or resetClipFull.
bool inside(int x, int y) {
    return ClipRect.left < x && x < ClipRect.right && ClipRect.top < y && y < ClipRect.bottom;
}

TEST_F(GraphicsTest, StartAndStopInTheirOrder) {
    StdoutCapture out;
    startGraphics();
    EXPECT_EQ(pc::vga.mode, 0x13);
    EXPECT_EQ(pc::getKeyboardVector(), &keyboardIsr);
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(ClipRect.left, 0);
    EXPECT_EQ(ClipRect.top, 0);
    EXPECT_EQ(ClipRect.right, 319);
    EXPECT_EQ(ClipRect.bottom, 199);
    stopGraphics();
    EXPECT_EQ(out.take(), "\nCalling Initialize...\nShutting Down...");
    EXPECT_EQ(pc::vga.mode, 3);
    // An ASSERT, because the next two lines index entries 0 and 1 of the log.
    ASSERT_EQ(pc::vga.modeRequests, 2u);
    EXPECT_EQ(pc::vga.modeLog[0], 0x13);
    EXPECT_EQ(pc::vga.modeLog[1], 3);
    EXPECT_EQ(pc::getKeyboardVector(), &pc::defaultKeyboardHandler);
    // Shutdown keeps the clip rectangle.
    EXPECT_EQ(ClipRect.right, 319);
}

TEST_F(GraphicsTest, StopWithoutStartCompletes) {
    StdoutCapture out;
    stopGraphics();
    EXPECT_EQ(out.take(), "\nShutting Down...");
    EXPECT_EQ(pc::vga.mode, 3);
    EXPECT_EQ(pc::getKeyboardVector(), &pc::defaultKeyboardHandler);
}

TEST_F(GraphicsTest, ClipRectangleInsideTests) {
    StdoutCapture out;
    startGraphics();
    struct Case {
        int x, y;
        bool in;
    };
    for (const Case& c : {Case{1, 1, true}, Case{318, 198, true}, Case{0, 100, false}, Case{319, 100, false},
                          Case{100, 0, false}, Case{100, 199, false}}) {
        EXPECT_EQ(inside(c.x, c.y), c.in) << c.x << "," << c.y;
    }
    // After the reset (319, 199) counts as inside, which the rectangle set by startGraphics
    // excludes, so the two are not interchangeable.
    resetClipFull();
    EXPECT_TRUE(inside(319, 199));
    EXPECT_FALSE(inside(320, 100));
    EXPECT_FALSE(inside(0, 0));
    // No whole x satisfies 10 < x < 11. Row 25 lies between 20 and 30, so only the column test can
    // reject.
    setClipRect(10, 20, 11, 30);
    EXPECT_EQ(ClipRect.left, 10);
    EXPECT_EQ(ClipRect.top, 20);
    EXPECT_EQ(ClipRect.right, 11);
    EXPECT_EQ(ClipRect.bottom, 30);
    for (int x = 0; x < 320; ++x) {
        EXPECT_FALSE(inside(x, 25));
    }
    // No check of any kind: reversed bounds are stored as given.
    setClipRect(300, 150, -5, -7);
    EXPECT_EQ(ClipRect.right, -5);
    EXPECT_EQ(ClipRect.bottom, -7);
    stopGraphics();
}

TEST_F(GraphicsTest, SpareByteIsClearedAndNeverPresented) {
    StdoutCapture out;
    startGraphics();
    EXPECT_EQ(backBuffer[FRAME_SIZE], 0);
    std::memset(backBuffer, 7, BACK_BUFFER_SIZE);
    presentFrame();
    EXPECT_EQ(pc::vga.frame[FRAME_SIZE - 1], 7);
    clearBackBuffer();
    for (int i = 0; i < BACK_BUFFER_SIZE; ++i) {
        ASSERT_EQ(backBuffer[i], 0) << i;
    }
    stopGraphics();
}

TEST_F(GraphicsTest, PresentWaitsOnlyForTheRetraceInProgress) {
    StdoutCapture out;
    startGraphics();
    for (uint32_t k : {0u, 1u, 5u}) {
        // The pixel value differs in each round (1, 2, 6), so a frame left from the round before
        // cannot pass.
        backBuffer[0] = static_cast<uint8_t>(k + 1);
        pc::vga.statusReads = 0;
        pc::vga.forcedRetraceReads = k;
        presentFrame();
        // The k forced reads report a retrace and one more read ends the wait: k = 5 gives 6, and
        // k = 0 still costs one.
        EXPECT_EQ(pc::vga.statusReads, k + 1) << k;
        EXPECT_EQ(pc::vga.frame[0], k + 1);
    }
    // copyToScreen does not look at the retrace bit.
    pc::vga.statusReads = 0;
    pc::vga.forcedRetraceReads = 3;
    copyToScreen();
    EXPECT_EQ(pc::vga.statusReads, 0u);
    stopGraphics();
}

TEST_F(GraphicsTest, RetraceWaitEndsInVirtualTime) {
    StdoutCapture out;
    startGraphics();
    // The product comes first because 412 / 449 alone is 0 in integers.
    pc::setTime(pc::REFRESH_NANOS * 412 / 449 + 1);  // the start of a retrace
    presentFrame();
    EXPECT_FALSE(pc::inRetrace(pc::clock.nanos));
    stopGraphics();
}

}  // namespace
