// The host keys with the modifiers a user may hold besides the ones they
// need.
#include "frontend/common/host_keys.h"

#include <gtest/gtest.h>

namespace {

using common::HostAction;
using common::PcKey;

// Bits of one mask: CTRL | ALT means both keys are held.
constexpr uint8_t ALT = common::HOST_ALT;
constexpr uint8_t CTRL = common::HOST_CTRL;

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct HostCase {
    const char* name;
    PcKey key;
    uint8_t modifiers;
    HostAction action;
};

// GoogleTest finds this by the argument's namespace and prints the case by name instead of as raw
// bytes.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class HostKeys : public ::testing::TestWithParam<HostCase> {};

// Compares the names of the actions, so a failure prints words and not enum values.
TEST_P(HostKeys, AskForTheirAction) {
    EXPECT_EQ(common::hostActionName(common::hostAction(GetParam().key, GetParam().modifiers)),
              common::hostActionName(GetParam().action));
}

// A modifier that a key does not need changes nothing: Ctrl+Alt+F10 acts as Ctrl+F10. One that it
// needs must be held, so Enter with Ctrl alone asks for nothing. On F12, Alt picks between two
// actions, and Ctrl makes no difference to either.
INSTANTIATE_TEST_SUITE_P(
    Keys, HostKeys,
    ::testing::Values(HostCase{"F12", PcKey::F12, 0, HostAction::Screenshot},
                      HostCase{"CtrlF12", PcKey::F12, CTRL, HostAction::Screenshot},
                      HostCase{"AltF12", PcKey::F12, ALT, HostAction::RecordingToggle},
                      HostCase{"CtrlAltF12", PcKey::F12, CTRL | ALT, HostAction::RecordingToggle},
                      HostCase{"Enter", PcKey::Enter, 0, HostAction::None},
                      HostCase{"AltEnter", PcKey::Enter, ALT, HostAction::Fullscreen},
                      HostCase{"AltKeypadEnter", PcKey::GreyEnter, ALT, HostAction::Fullscreen},
                      HostCase{"CtrlEnter", PcKey::Enter, CTRL, HostAction::None},
                      HostCase{"F10", PcKey::F10, 0, HostAction::None},
                      HostCase{"AltF10", PcKey::F10, ALT, HostAction::None},
                      HostCase{"CtrlF10", PcKey::F10, CTRL, HostAction::MouseToggle},
                      HostCase{"CtrlAltF10", PcKey::F10, CTRL | ALT, HostAction::MouseToggle},
                      HostCase{"F5", PcKey::F5, 0, HostAction::None},
                      HostCase{"CtrlF5", PcKey::F5, CTRL, HostAction::Restart},
                      HostCase{"Pause", PcKey::Pause, 0, HostAction::Pause},
                      HostCase{"CtrlAltPause", PcKey::Pause, CTRL | ALT, HostAction::Pause},
                      HostCase{"AltKeypadPlus", PcKey::KpPlus, ALT, HostAction::None}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

}  // namespace
