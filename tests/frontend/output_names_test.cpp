// The numbered names of the files a front end saves: from 0001, past the
// names in use (never one in use), each kind on its own count, on past
// 9999 with more digits.
#include "frontend/common/output_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of the table: the length of given is also the number of takes the test makes, so a
// longer list asks for more takes.
struct NamesCase {
    const char* name;
    uint32_t passed;                // where the count stands
    std::set<std::string> inUse;
    std::vector<std::string> given;  // the names of the next takes, in order
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class NumberedNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NumberedNames, AreTakenInOrderPastTheOnesInUse) {
    common::OutputNumbers numbers{GetParam().passed};
    const std::set<std::string>& inUse = GetParam().inUse;
    std::vector<std::string> given;
    for (size_t i = 0; i < GetParam().given.size(); ++i) {
        // The names given are not added to inUse, so two takes in a row differ only because each
        // one moves numbers on. In PastNamesInUse the first take passes 1 and gives 2, and the
        // second passes 3 and gives 4.
        given.push_back(common::takeNumberedName(numbers, "softbody", "png",
                                                 [&](const std::string& n) { return inUse.count(n) != 0; }));
    }
    // In the last row the count starts at 4294967293, so the first take gives 4294967294. The one
    // number left is in use, and the count must not wrap round to 0001 after it.
    EXPECT_EQ(given, GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, NumberedNames,
    ::testing::Values(
        NamesCase{"FromOne", 0, {}, {"softbody-0001.png", "softbody-0002.png", "softbody-0003.png"}},
        NamesCase{"PastNamesInUse",
                  0,
                  {"softbody-0001.png", "softbody-0003.png"},
                  {"softbody-0002.png", "softbody-0004.png"}},
        NamesCase{"OnToFiveDigits", 9997, {}, {"softbody-9998.png", "softbody-9999.png", "softbody-10000.png"}},
        NamesCase{"PastTheFourDigitsInUse",
                  9998,
                  {"softbody-9999.png", "softbody-10000.png"},
                  {"softbody-10001.png", "softbody-10002.png"}},
        NamesCase{"NoNameOnceTheLastIsTaken",
                  UINT32_MAX - 2,
                  {"softbody-4294967295.png"},
                  {"softbody-4294967294.png", "", ""}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

TEST(NumberedNames, ThePagesCountOfTakenNamesGivesTheWindowsNumbers) {
    common::OutputNumbers window;
    // No test for names in use is passed here, so the window's count goes up by one a take: with 0
    // taken both ways give 0001, with 2 taken both give 0003.
    for (uint32_t taken = 0; taken < 3; ++taken) {
        EXPECT_EQ(common::numberedName("softbody", common::outputNumber(taken), "png"),
                  common::takeNumberedName(window, "softbody", "png"));
    }
    // One more than this count would wrap to 0 in 32 bits; the number expected is the last one.
    EXPECT_EQ(common::outputNumber(UINT32_MAX), common::LAST_OUTPUT_NUMBER);
}

}  // namespace
