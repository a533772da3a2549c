// The tap rule as a front end drives it: presses, releases, pumps and
// frame ends in, the bytes that go out when.
#include "frontend/common/tap_rule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using common::PcKey;

// Steps, one a word: +NAME a press, *NAME a typematic repeat, -NAME a
// release, p a pump done, | a frame ended, ! the keyboard lost (every key
// let go at once).  What went out: +NAME a make, -NAME a break, | a frame's
// end, one a word.
std::string run(const std::string& steps) {
    common::TapRule rule;
    std::vector<PcKey> breaks;
    std::string out;
    const auto put = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    std::istringstream words(steps);
    for (std::string w; words >> w;) {
        const PcKey key = w.size() > 1 ? common::pcKeyNamed(w.substr(1)) : PcKey::None;
        const std::string name = w.size() > 1 ? w.substr(1) : "";
        switch (w[0]) {
        case '+':
        case '*':
            common::tapMake(rule, key, w[0] == '+');
            put("+" + name);
            break;
        case '-':
            if (common::tapRelease(rule, key)) {
                put("-" + name);
            }
            break;
        case 'p': common::tapPumpEnded(rule); break;
        case '|':
            common::tapEndOfFrame(rule, breaks);
            put("|");
            for (const PcKey k : breaks) {
                put("-" + std::string(common::pcKeyName(k)));
            }
            break;
        case '!':
            for (size_t i = 1; i < common::PC_KEY_COUNT; ++i) {
                if (common::tapLetGo(rule, static_cast<PcKey>(i))) {
                    put("-" + std::string(common::pcKeyName(static_cast<PcKey>(i))));
                }
            }
            break;
        default: ADD_FAILURE() << "no step " << w;
        }
    }
    return out;
}

struct TapCase {
    const char* name;
    const char* steps;
    const char* sent;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class TapRule : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapRule, SendsEachBreakOnceAFrameHasRunWithTheKeyDown) { EXPECT_EQ(run(GetParam().steps), GetParam().sent); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TapRule,
    ::testing::Values(
        TapCase{"TapBeforeTheFrameIsDownForIt", "+a -a p | |", "+a | -a |"},
        TapCase{"TapInsideAFrameIsDownForTheNext", "p +a -a p | |", "+a | | -a"},
        TapCase{"KeyHeldOverAFrameGoesAtOnce", "+a p | -a", "+a | -a"},
        TapCase{"BreaksGoInTheOrderLetGo", "+a +b -b -a p |", "+a +b | -b -a"},
        TapCase{"OtherKeysDoNotWaitBehindAHeldBreak", "+a -a +b p |", "+a +b | -a"},
        TapCase{"PressedAgainBeforeItsBreakItStaysDown", "+a -a +a p | -a", "+a +a | -a"},
        TapCase{"ARepeatDoesNotPutOffTheBreak", "+a p | *a -a", "+a | +a -a"},
        TapCase{"AReleaseWithNoPressGoesAtOnce", "-a", "-a"},
        TapCase{"LosingTheKeyboardLetsHeldAndWaitingKeysGo", "+a +b -b ! p |", "+a +b -a -b |"},
        TapCase{"AFrameEndStartsTheCountOfPumpsAgain", "+a -a p p | +b -b p |", "+a | -a +b | -b"}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

}  // namespace
