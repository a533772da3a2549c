// The PC key table: one key a name and a sequence of bytes, and the names
// it shares with the input script grammar meaning the same keys.
#include "frontend/common/pc_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "input/scan_codes.h"

namespace {

using common::PcKey;

std::vector<uint8_t> bytesOf(PcKey key, bool down) {
    const common::KeyBytes b = common::pcKeyBytes(key, down);
    return {b.begin(), b.end()};
}

TEST(PcKeys, EachKeyIsFoundByItsNameAndSendsAMakeNoOtherKeySends) {
    // Keyed by the bytes as a string: GCC 12 at -O3 warns (wrongly) of a
    // read past the end in comparing vectors of bytes.
    std::map<std::string, std::string> makes;
    for (size_t i = 1; i < common::PC_KEY_COUNT; ++i) {
        const auto key = static_cast<PcKey>(i);
        const std::string name(common::pcKeyName(key));
        EXPECT_EQ(common::pcKeyNamed(name), key) << name;
        const std::vector<uint8_t> make = bytesOf(key, true);
        ASSERT_FALSE(make.empty()) << name;
        const auto [at, fresh] = makes.emplace(std::string(make.begin(), make.end()), name);
        EXPECT_TRUE(fresh) << name << " sends the make of " << at->second;
    }
    EXPECT_EQ(common::pcKeyNamed(""), PcKey::None);
    EXPECT_EQ(common::pcKeyNamed("grey_0x5b"), PcKey::None);
    EXPECT_TRUE(bytesOf(PcKey::None, true).empty());
}

// The script's up, down, left and right are the keypad's 8, 2, 4 and 6;
// every other name the grammar and the table share is one key.
TEST(PcKeys, TheScriptGrammarsNamesAreTheTablesKeys) {
    const std::map<std::string, std::string> keypad = {{"up", "kp_8"}, {"down", "kp_2"}, {"left", "kp_4"},
                                                        {"right", "kp_6"}};
    for (const NamedKey& k : NAMED_KEYS) {
        const std::string name(k.name);
        const auto renamed = keypad.find(name);
        const PcKey key = common::pcKeyNamed(renamed == keypad.end() ? name : renamed->second);
        ASSERT_NE(key, PcKey::None) << name;
        EXPECT_EQ(common::pcKeyRow(key).make, k.make) << name;
        EXPECT_EQ(common::pcKeyRow(key).grey, k.grey) << name;
    }
    for (int i = 0; i < 26; ++i) {
        const std::string letter(1, static_cast<char>('a' + i));
        EXPECT_EQ(bytesOf(common::pcKeyNamed(letter), true), std::vector<uint8_t>{LETTER_KEYS[i]}) << letter;
    }
}

}  // namespace
