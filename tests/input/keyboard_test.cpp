#include "input/keyboard.h"

#include <cstdlib>

#include "platform/devices.h"
#include "support/machine.h"

namespace {

class KeyboardTest : public MachineTest {
protected:
    void TearDown() override { setKeyboardHandler(0); }
    // One byte through the controller to whatever handler vector 9 holds.
    static void deliver(uint8_t byte) {
        pc::raiseKeyboardByte(byte);
        pc::serviceInterrupts();
    }
};

TEST_F(KeyboardTest, ByteRuleSetsOnMakeAndClearsOnRelease) {
    struct Case {
        uint8_t byte;
        int entry;
        uint8_t value;
    };
    const Case cases[] = {
        {0x01, 0x01, 1},   // Esc down
        {0x81, 0x01, 0},   // Esc up
        {0x48, 0x48, 1},   // Up
        {0x7F, 127, 1},    // highest make code
        {0xFF, 127, 0},    // FFh clears 127
        {0xE0, 96, 0},     // the extended prefix counts as a release of 60h
        {0xE1, 97, 0},
        {0x80, 0, 0},
    };
    setKeyboardHandler(1);
    for (const Case& c : cases) {
        keyDown[c.entry] = static_cast<uint8_t>(1 - c.value);
        deliver(c.byte);
        EXPECT_EQ(keyDown[c.entry], c.value) << "byte " << int{c.byte};
    }
}

TEST_F(KeyboardTest, GreyCursorKeysShareTheKeypadEntries) {
    setKeyboardHandler(1);
    keyDown[96] = 1;
    deliver(0xE0);
    deliver(0x48);
    EXPECT_EQ(keyDown[0x48], 1);
    EXPECT_EQ(keyDown[96], 0);
    deliver(0xE0);
    deliver(0xC8);
    EXPECT_EQ(keyDown[0x48], 0);
}

TEST_F(KeyboardTest, InstallSavesVectorClearsTableButNotEntry127) {
    for (auto& k : keyDown) {
        k = 1;
    }
    const pc::InterruptHandler before = pc::getKeyboardVector();
    EXPECT_EQ(before, &pc::defaultKeyboardHandler);
    setKeyboardHandler(1);
    EXPECT_EQ(pc::getKeyboardVector(), &keyboardIsr);
    for (int i = 0; i < 127; ++i) {
        ASSERT_EQ(keyDown[i], 0) << i;
    }
    EXPECT_EQ(keyDown[127], 1);
    setKeyboardHandler(0);
    EXPECT_EQ(pc::getKeyboardVector(), before);
}

TEST_F(KeyboardTest, WhileInstalledKeystrokesReachNothingElse) {
    setKeyboardHandler(1);
    deliver(0x1E);
    EXPECT_EQ(pc::kbc.biosBytes, 0u);
    setKeyboardHandler(0);
    deliver(0x9E);
    EXPECT_EQ(pc::kbc.biosBytes, 1u);
    // Removal keeps the table as it stood.
    EXPECT_EQ(keyDown[0x1E], 1);
}

void removeWithoutInstall() {
    static int calls;
    const pc::InterruptHandler other = [] { ++calls; };
    pc::setKeyboardVector(other);
    setKeyboardHandler(0);
    std::exit(pc::getKeyboardVector() == other ? 0 : 1);
}

TEST(KeyboardFreshProgram, RemovalWithoutInstallLeavesVectorAlone) {
    // The threadsafe style runs the statement in a newly started copy of the
    // test program, whose saved slot has never been filled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(removeWithoutInstall(), ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyboardTest, OtherSwitchValuesOnlyRefillTheTable) {
    static int calls;
    const pc::InterruptHandler other = [] { ++calls; };
    pc::setKeyboardVector(other);
    keyDown[5] = 1;
    setKeyboardHandler(2);
    setKeyboardHandler(-1);
    EXPECT_EQ(pc::getKeyboardVector(), other);
    EXPECT_EQ(keyDown[5], 1);
    pc::setKeyboardVector(&pc::defaultKeyboardHandler);
}

TEST_F(KeyboardTest, AcknowledgeUsesMask82hThenEndsInterrupt) {
    setKeyboardHandler(1);
    pc::kbc.port61 = 0x31;
    deliver(0x10);
    EXPECT_EQ(pc::kbc.port61Writes, 2u);
    EXPECT_EQ(pc::kbc.port61Log[0], 0x31 | 0x82);
    EXPECT_EQ(pc::kbc.port61Log[1], (0x31 | 0x82) & 0x7F);
    EXPECT_EQ(pc::kbc.endOfInterrupts, 1u);
}

TEST_F(KeyboardTest, ScanToAsciiTable) {
    scanToAscii[127] = 0;
    setKeyboardHandler(5);
    const char* letters[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int starts[] = {0x10, 0x1E, 0x2C};
    int written = 0;
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; letters[r][i] != 0; ++i, ++written) {
            EXPECT_EQ(scanToAscii[starts[r] + i], letters[r][i]);
        }
    }
    EXPECT_EQ(written, 26);
    EXPECT_EQ(scanToAscii[0x1C], '\n');
    EXPECT_EQ(scanToAscii[0x39], ' ');
    EXPECT_EQ(scanToAscii[0x02], ' ');  // no digits
    EXPECT_EQ(scanToAscii[0], ' ');
    EXPECT_EQ(scanToAscii[126], ' ');
    EXPECT_EQ(scanToAscii[127], 0);
}

TEST_F(KeyboardTest, WaitForKeyEndsWhenTheKeyArrivesDuringAPoll) {
    setKeyboardHandler(1);
    pc::raiseKeyboardByte(0x39);  // pending; delivered by the first poll
    waitForKey(0x39);
    EXPECT_EQ(keyDown[0x39], 1);
    // Already down: returns at once and leaves it down.
    waitForKey(0x39);
    EXPECT_EQ(keyDown[0x39], 1);
}

TEST_F(KeyboardTest, WaitForKeyWithNoInputEndsTheHeadlessRun) {
    setKeyboardHandler(1);
    EXPECT_EXIT(waitForKey(0x1E), ::testing::ExitedWithCode(2), "");
}

TEST(NamedKeys, NamesAndKeysAreEachTheirsAlone) {
    // A repeated name would hide the later entry from findNamedKey; a
    // repeated key would give one key two names.
    for (const NamedKey& k : NAMED_KEYS) {
        EXPECT_EQ(findNamedKey(k.name), &k) << k.name;
        EXPECT_LT(k.make, 0x80) << k.name;
        for (const NamedKey& other : NAMED_KEYS) {
            if (&other != &k) {
                EXPECT_FALSE(other.make == k.make && other.grey == k.grey) << k.name << " and " << other.name;
            }
        }
    }
    EXPECT_EQ(findNamedKey("escape"), nullptr);
    EXPECT_EQ(findNamedKey(""), nullptr);
}

}  // namespace
