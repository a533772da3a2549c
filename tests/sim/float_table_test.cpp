// The number reader rounds every text of the float table (midpoints between
// floats, exactly and a hair either side, the subnormal edges, the top of
// the range, in both signs) to the float worked out exactly for it.  The
// module's build runs the same check (tests/web/wasi_check.test.mjs).
#include <gtest/gtest.h>

#include "sim/float_table_check.h"

namespace {

TEST(FloatTable, EveryTextIsRoundedToItsFloat) {
    const FloatTableResult r = checkFloatTable(SOFTBODY_SOURCE_DIR "/tests/sim/float_table.txt");
    EXPECT_GT(r.texts, 3000);
    std::string first;
    for (size_t i = 0; i < r.faults.size() && i < 20; ++i) {
        first += r.faults[i] + "\n";
    }
    EXPECT_TRUE(r.faults.empty()) << r.faults.size() << " read wrong, among them:\n" << first;
}

}  // namespace
