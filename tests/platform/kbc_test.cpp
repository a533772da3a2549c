// The keyboard controller's queue: however many bytes a front end raises
// before the program next polls, each is delivered once, in order.
#include <cstdint>
#include <vector>

#include "frontend/headless/headless_host.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/devices.h"
#include "support/machine.h"

namespace {

// Global because the keyboard vector is a plain function without arguments, which has no other way
// to reach the test.
std::vector<uint8_t> delivered;

// Plays the part of the keyboard interrupt handler, taking one byte from the PC keyboard data port
// on each call.
void recordByte() { delivered.push_back(pc::inPort(0x60)); }

class KbcTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        delivered.clear();
        pc::setKeyboardVector(recordByte);
    }
    void TearDown() override { delivered.clear(); }
};

class KbcBurstTest : public KbcTest, public ::testing::WithParamInterface<int> {};

TEST_P(KbcBurstTest, EveryByteOfABurstArrivesAtOnePollInOrder) {
    const int n = GetParam();
    std::vector<uint8_t> sent;
    for (int i = 0; i < n; ++i) {
        // Steps of 7 give 256 different values in a row, and i / 256 shifts the next block: byte 0
        // is 0 but byte 256 is 1. A lost or repeated block of 256 therefore shows.
        sent.push_back(static_cast<uint8_t>(i * 7 + i / 256));
        EXPECT_TRUE(pc::raiseKeyboardByte(sent.back())) << i;
    }
    EXPECT_EQ(pc::keyboardBytesWaiting(), static_cast<std::size_t>(n));
    // Raising only queues; the handler does not run before the poll.
    EXPECT_TRUE(delivered.empty());
    pc::poll();
    EXPECT_EQ(delivered, sent);
    EXPECT_EQ(pc::keyboardBytesWaiting(), 0u);
    EXPECT_EQ(pc::kbc.dropped, 0u);
}

// Around the 256-byte queue, and far past it.
INSTANTIATE_TEST_SUITE_P(Sizes, KbcBurstTest, ::testing::Values(1, 255, 256, 257, 513, 5000));

TEST_F(KbcTest, AByteRaisedWhileBytesWaitGoesBehindThem) {
    // The handler raises one more byte while it takes the first: the queue
    // has room again, but 300 bytes still wait before it.
    static bool raised;
    // Reset by hand because a static keeps its value when the test is repeated in one process. The
    // lambda can use it without a capture, which a plain function pointer requires.
    raised = false;
    pc::setKeyboardVector([] {
        recordByte();
        if (!raised) {
            raised = true;
            pc::raiseKeyboardByte(0xEE);
        }
    });
    for (int i = 0; i < 301; ++i) {
        pc::raiseKeyboardByte(static_cast<uint8_t>(i % 200));
    }
    pc::serviceInterrupts();
    // The 301 bytes and the one raised by the handler all arrive in a single service call.
    ASSERT_EQ(delivered.size(), 302u);
    for (int i = 0; i < 301; ++i) {
        ASSERT_EQ(delivered[static_cast<std::size_t>(i)], i % 200) << i;
    }
    // The others stop at 199, so EEh (238) can only be the late byte.
    EXPECT_EQ(delivered.back(), 0xEE);
}

TEST_F(KbcTest, EscAfterManyKeyPressesInOneFrameIsSeen) {
    // From here the result shows in keyDown, not in delivered.
    setKeyboardHandler(1);
    for (int i = 0; i < 200; ++i) {
        headless::pressKey(LETTER_KEYS[i % 26]);
        headless::releaseKey(LETTER_KEYS[i % 26]);
    }
    headless::pressKey(KEY_ESC);
    pc::poll();
    EXPECT_EQ(keyDown[KEY_ESC], 1);
    // The first letter is pressed eight times, and its last release has to be handled too.
    EXPECT_EQ(keyDown[LETTER_KEYS[0]], 0);
    setKeyboardHandler(0);
}

TEST_F(KbcTest, PastThePendingLimitAByteIsRefusedAndCounted) {
    const std::size_t room = static_cast<std::size_t>(pc::KbcDevice::QUEUE) + pc::KbcDevice::PENDING_LIMIT;
    for (std::size_t i = 0; i < room; ++i) {
        if (!pc::raiseKeyboardByte(static_cast<uint8_t>(i))) {
            FAIL() << "byte " << i << " refused below the limit";
        }
    }
    // Queue and pending list are both full, so this byte is turned away without disturbing those
    // that wait.
    EXPECT_FALSE(pc::raiseKeyboardByte(0x01));
    EXPECT_EQ(pc::kbc.dropped, 1u);
    EXPECT_EQ(pc::keyboardBytesWaiting(), room);
    pc::serviceInterrupts();
    EXPECT_EQ(delivered.size(), room);
    EXPECT_EQ(delivered.back(), static_cast<uint8_t>(room - 1));
}

}  // namespace
