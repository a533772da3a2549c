// A recording's key events replay as the bytes recorded: every key of the
// PC key table, grey ones with no name of the script grammar's among them,
// comes back with its E0h prefixes.
#include "frontend/common/recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/common/pc_keys.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "platform/devices.h"

namespace common {

// Keys by name in gtest's messages.
static void PrintTo(PcKey key, std::ostream* os) { *os << pcKeyName(key); }

}  // namespace common

namespace {

using common::PcKey;

void sendAll(const std::vector<uint8_t>& bytes) {
    for (const uint8_t b : bytes) {
        headless::sendByte(b);
    }
}

std::vector<uint8_t> bytesOf(PcKey key, bool down) {
    const common::KeyBytes b = common::pcKeyBytes(key, down);
    return {b.begin(), b.end()};
}

// The script's events, its other lines (the recording's header) left out.
std::vector<headless::InputEvent> eventsOf(const std::string& script) {
    std::vector<headless::InputEvent> events;
    size_t from = 0;
    while (from < script.size()) {
        const size_t end = script.find('\n', from);
        const std::string line = script.substr(from, end - from);
        from = end == std::string::npos ? script.size() : end + 1;
        if (line.empty() || line[0] < '0' || line[0] > '9') {
            continue;
        }
        headless::InputEvent e;
        bool hasEvent = false;
        std::string fault;
        EXPECT_TRUE(headless::parseScriptLine(line, e, hasEvent, fault)) << line << ": " << fault;
        if (hasEvent) {
            events.push_back(e);
        }
    }
    return events;
}

// The keyboard bytes a replay of the script sends.
std::vector<uint8_t> replayed(const std::string& script) {
    headless::start(0);
    pc::inputLog = pc::InputLog{};
    pc::inputLog.on = true;
    for (const headless::InputEvent& e : eventsOf(script)) {
        headless::deliverEvent(e);
    }
    std::vector<uint8_t> bytes = pc::inputLog.keyBytes;
    pc::inputLog = pc::InputLog{};
    return bytes;
}

// The script of a session that sent these bytes, one frame each.
std::string recordingOf(const std::vector<std::vector<uint8_t>>& frames) {
    headless::start(0);
    common::recordStart(0);
    for (size_t f = 0; f < frames.size(); ++f) {
        sendAll(frames[f]);
        common::recordInputOf(static_cast<uint32_t>(f));
    }
    std::string script = common::recordedScript();
    pc::inputLog = pc::InputLog{};
    return script;
}

class RecordedKey : public ::testing::TestWithParam<PcKey> {};

TEST_P(RecordedKey, ReplaysAsTheBytesItSent) {
    const std::vector<uint8_t> make = bytesOf(GetParam(), true);
    const std::vector<uint8_t> brk = bytesOf(GetParam(), false);
    const std::string script = recordingOf({make, brk});
    std::vector<uint8_t> both = make;
    both.insert(both.end(), brk.begin(), brk.end());
    EXPECT_EQ(replayed(script), both) << script;
}

std::vector<PcKey> keysButPause() {
    std::vector<PcKey> keys;
    for (size_t i = 1; i < common::PC_KEY_COUNT; ++i) {
        if (static_cast<PcKey>(i) != PcKey::Pause) {
            keys.push_back(static_cast<PcKey>(i));
        }
    }
    return keys;
}

INSTANTIATE_TEST_SUITE_P(EveryKey, RecordedKey, ::testing::ValuesIn(keysButPause()),
                         [](const ::testing::TestParamInfo<PcKey>& info) {
                             return "k_" + std::string(common::pcKeyName(info.param));
                         });

TEST(RecordedKeys, PauseIsLeftOutAndTheKeysAroundItKept) {
    std::vector<uint8_t> sent = bytesOf(PcKey::GreyMenu, true);
    const std::vector<uint8_t> pause = bytesOf(PcKey::Pause, true);
    sent.insert(sent.end(), pause.begin(), pause.end());
    const std::vector<uint8_t> menuUp = bytesOf(PcKey::GreyMenu, false);
    sent.insert(sent.end(), menuUp.begin(), menuUp.end());
    std::vector<uint8_t> expected = bytesOf(PcKey::GreyMenu, true);
    expected.insert(expected.end(), menuUp.begin(), menuUp.end());
    EXPECT_EQ(replayed(recordingOf({sent})), expected);
}

}  // namespace
