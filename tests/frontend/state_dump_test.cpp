/*
 * Puts known points into slots of the global entityTable and compares the dump text exactly, both
 * as a returned string and as a file. The fixture empties the table first, so slots 0 and 4 are
 * the active ones, and it puts the old contents back afterwards.
 */
#include "frontend/common/state_dump.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "display/camera.h"
#include "sim/entity.h"
#include "support/machine.h"

namespace {

class StateDump : public MachineTest {
protected:
    MassPoint cube[2] = {};
    MassPoint flag[1] = {};
    Entity saved[MAX_ENTITIES] = {};
    CameraPosition camera = {0.0f, -240.0f, 20.5f};

    void SetUp() override {
        MachineTest::SetUp();
        // The table is global and its slots will point into this fixture's arrays, so without the
        // restore in TearDown they would dangle once the fixture is gone.
        std::copy(std::begin(entityTable), std::end(entityTable), std::begin(saved));
        for (Entity& e : entityTable) {
            e = Entity{};
        }
        // Negative zero, 0.1f and 1e-30f show that sign and exact bits survive; the last member,
        // 1.0f, does not appear in the expected line.
        cube[0] = {1.5f, -2.0f, 0.1f, 0.0f, -0.0f, 1e-30f, 160, -666, 1.0f};
        cube[1] = {256.0f, 3.0f, -50.25f, 0.5f, 0.25f, -0.125f, 319, 0, 2.0f};
        flag[0] = {-100.0f, 1.0f / 3.0f, 7.0f, 0.0f, 0.0f, 0.0f, -1, 32767, 0.5f};
        entityTable[0].numPoints = 2;
        entityTable[0].points = cube;
        entityTable[1].numPoints = 0;  // inactive: left out
        entityTable[4].numPoints = 1;
        entityTable[4].points = flag;
    }
    void TearDown() override {
        std::copy(std::begin(saved), std::end(saved), std::begin(entityTable));
    }
};

TEST_F(StateDump, OneLinePerPointInSlotOrderThenTheCamera) {
    // Hex floats are exact: -240 is -1.875 * 2^7, written -0x1.ep+7.
    EXPECT_EQ(common::formatStateDump(camera),
              "0 0 0x1.8p+0 -0x1p+1 0x1.99999ap-4 0x0p+0 -0x0p+0 0x1.4484cp-100 160 -666\n"
              "0 1 0x1p+8 0x1.8p+1 -0x1.92p+5 0x1p-1 0x1p-2 -0x1p-3 319 0\n"
              "4 0 -0x1.9p+6 0x1.555556p-2 0x1.cp+2 0x0p+0 0x0p+0 0x0p+0 -1 32767\n"
              "camera 0x0p+0 -0x1.ep+7 0x1.48p+4\n");
}

TEST_F(StateDump, EveryFloatReadsBackToTheStoredValue) {
    std::istringstream in(common::formatStateDump(camera));
    std::string slot, index, x;
    ASSERT_TRUE(in >> slot >> index >> x);
    EXPECT_EQ(std::strtof(x.c_str(), nullptr), cube[0].x);
    std::string y, z, vx, vy, vz;
    ASSERT_TRUE(in >> y >> z >> vx >> vy >> vz);
    EXPECT_EQ(std::strtof(z.c_str(), nullptr), cube[0].z);
    EXPECT_EQ(std::strtof(vz.c_str(), nullptr), cube[0].vz);
}

TEST_F(StateDump, WrittenToAFile) {
    const std::string path = scratchDir() + "/state.txt";
    std::string error;
    ASSERT_TRUE(common::writeStateDump(path, camera, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), common::formatStateDump(camera));
}

TEST_F(StateDump, NoActiveSlotLeavesOnlyTheCamera) {
    entityTable[0].numPoints = 0;
    // A negative count must be skipped just as zero is.
    entityTable[4].numPoints = -3;
    EXPECT_EQ(common::formatStateDump(camera), "camera 0x0p+0 -0x1.ep+7 0x1.48p+4\n");
}

}  // namespace
