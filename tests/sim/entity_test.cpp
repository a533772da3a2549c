/*
 * Checks the operations on one slot of entityTable: pushing, translating, centroid, total mass,
 * clearing and allocation. Each test that needs point data fills vectors and hands them to a slot
 * with placeBody, then calls an operation by slot number. The slot refers to the vectors' own
 * storage, so results are read back from the vectors, while centroid, mass and counts are read
 * from the table.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "sim/entity.h"
#include "sim/test_bodies.h"

namespace {

class EntityTest : public ::testing::Test {
protected:
    void SetUp() override { resetSimulation(); }
    // TearDown runs before body is destroyed, so the reset comes while the slots' pointers into
    // its vectors are still valid.
    void TearDown() override { resetSimulation(); }
    BodyArrays body;
};

TEST_F(EntityTest, PushDividesByEachMassHeldAtPointFour) {
    struct Case {
        float mass;
        float gain;
    };
    // Gain is 1 / max(mass, 0.4): 0.1 gives 2.5 and 2.0 gives 0.5. The NaN case pins the order of
    // the comparison, since std::max(mass, 0.4f) would return the NaN.
    const Case cases[] = {{0.1f, 2.5f}, {1.0f, 1.0f}, {2.0f, 0.5f}, {0.0f, 2.5f}, {-3.0f, 2.5f}, {NAN, 2.5f}};
    for (const Case& c : cases) {
        body.points.push_back(massPoint(0, 0, 0, c.mass));
    }
    // Placed only once all points are in, because a later push_back could reallocate the vector
    // and leave the slot pointing at freed storage.
    placeBody(0, body);
    pushEntity(0, 1.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < body.points.size(); ++i) {
        EXPECT_FLOAT_EQ(body.points[i].vx, cases[i].gain) << "mass " << cases[i].mass;
        EXPECT_EQ(body.points[i].vy, 0.0f);
        EXPECT_EQ(body.points[i].x, 0.0f);  // positions untouched
    }
}

TEST_F(EntityTest, PushOfPointFourIsTheSinglePrecisionQuotient) {
    body.points.push_back(massPoint(0, 0, 0, 0.1f));
    placeBody(0, body);
    pushEntity(0, 1.0f, -2.0f, 3.0f);
    // EXPECT_EQ allows no rounding slack: the quotient is taken in long double by the float 0.4f,
    // then rounded once.
    EXPECT_EQ(body.points[0].vx, static_cast<float>(1.0L / 0.4f));
    EXPECT_EQ(body.points[0].vy, static_cast<float>(-2.0L / 0.4f));
    EXPECT_EQ(body.points[0].vz, static_cast<float>(3.0L / 0.4f));
}

TEST_F(EntityTest, TranslateMovesPositionsOnly) {
    body.points = {massPoint(1, 2, 3, 1), massPoint(-1, 0, 5, 2)};
    body.points[0].vx = 7.0f;
    body.springs = {springBetween(body, 0, 1, 1.0f)};
    placeBody(0, body);
    // 11 tells the outcomes apart: a centroid moved along would be 21, and one recomputed from the
    // shifted points (x 11 and 9) would be 10.
    entityTable[0].centroidX = 11.0f;
    translateEntity(0, 10.0f, -20.0f, 0.5f);
    EXPECT_EQ(body.points[0].x, 11.0f);
    EXPECT_EQ(body.points[0].y, -18.0f);
    EXPECT_EQ(body.points[0].z, 3.5f);
    EXPECT_EQ(body.points[1].x, 9.0f);
    EXPECT_EQ(body.points[0].vx, 7.0f);
    // Both ends move alike, so the length stays sqrt(4 + 4 + 4).
    EXPECT_FLOAT_EQ(body.springs[0].restLength, std::sqrt(12.0f));
    EXPECT_EQ(entityTable[0].centroidX, 11.0f);
}

TEST_F(EntityTest, EmptyAndOutOfRangeSlotsAreLeftAlone) {
    body.points = {massPoint(1, 1, 1, 1)};
    placeBody(0, body);
    // The array stays attached; the zero count alone must stop both calls.
    entityTable[0].numPoints = 0;
    translateEntity(0, 5, 5, 5);
    pushEntity(0, 5, 5, 5);
    EXPECT_EQ(body.points[0].x, 1.0f);
    EXPECT_EQ(body.points[0].vx, 0.0f);
    // Slot numbers outside the table reach nothing.
    translateEntity(-1, 1, 1, 1);
    translateEntity(MAX_ENTITIES, 1, 1, 1);
    pushEntity(MAX_ENTITIES, 1, 1, 1);
    computeCentroid(-5);
    computeTotalMass(300);
    allocEntityArrays(20);
}

TEST_F(EntityTest, CentroidAndTotalMass) {
    body.points = {massPoint(0, 0, 0, 1.5f), massPoint(2, 4, 6, 2.5f), massPoint(1, 2, 3, 1.0f)};
    placeBody(3, body);
    computeCentroid(3);
    // The centroid is the plain mean, (0 + 2 + 1) / 3 = 1; weighting by mass would give 6 / 5 =
    // 1.2.
    EXPECT_EQ(entityTable[3].centroidX, 1.0f);
    EXPECT_EQ(entityTable[3].centroidY, 2.0f);
    EXPECT_EQ(entityTable[3].centroidZ, 3.0f);
    EXPECT_EQ(entityTable[3].totalMass, 5.0f);
}

TEST_F(EntityTest, TotalMassIsRoundedOnceFromTheExtendedSum) {
    // 1 + 2^-24 + 2^-24: rounded after each addition it would stay 1.
    const float tiny = std::ldexp(1.0f, -24);
    body.points = {massPoint(0, 0, 0, 1.0f), massPoint(0, 0, 0, tiny), massPoint(0, 0, 0, tiny)};
    placeBody(0, body);
    // This is the next float above 1. In single precision each 1 + 2^-24 is a tie that rounds to
    // even, back to 1.
    EXPECT_EQ(entityTable[0].totalMass, 1.0f + std::ldexp(1.0f, -23));
}

TEST_F(EntityTest, VectorLength) {
    EXPECT_EQ(vectorLength(3, 4, 0), 5.0f);
    EXPECT_EQ(vectorLength(0, 0, 0), 0.0f);
    EXPECT_EQ(vectorLength(-2, 3, 6), 7.0f);
    // Squares beyond the float range are summed in extended precision.
    EXPECT_EQ(vectorLength(std::ldexp(3.0f, 100), std::ldexp(4.0f, 100), 0), std::ldexp(5.0f, 100));
}

TEST_F(EntityTest, ClearEmptiesEverySlotWithoutFreeing) {
    body.points = {massPoint(1, 1, 1, 1)};
    body.springs = {Spring{0, 0, 0, 1}};
    for (int16_t s = 0; s < MAX_ENTITIES; ++s) {
        // Every slot shares the same vectors, which own the memory, so a clear that freed the
        // arrays would free them repeatedly.
        placeBody(s, body);
    }
    clearEntityTable();
    for (const Entity& e : entityTable) {
        EXPECT_EQ(e.numPoints, 0);
        EXPECT_EQ(e.numSprings, 0);
        EXPECT_EQ(e.points, nullptr);
        EXPECT_EQ(e.springs, nullptr);
    }
    EXPECT_EQ(body.points[0].x, 1.0f);  // the arrays themselves are untouched
}

TEST_F(EntityTest, AllocZeroesPointsSpringsAndFaces) {
    Entity& e = entityTable[2];
    e.numPoints = 3;
    e.numSprings = 2;
    e.numFaces = 4;
    // The counts must be set first, as they size the arrays.
    allocEntityArrays(2);
    ASSERT_NE(e.points, nullptr);
    ASSERT_NE(e.springs, nullptr);
    ASSERT_NE(e.faces, nullptr);
    EXPECT_EQ(e.points[2].mass, 0.0f);
    EXPECT_EQ(e.springs[1].p1, 0);
    EXPECT_EQ(e.faces[3].p2, 0);
    // Negative counts get no records at all.
    e.numPoints = -4;
    allocEntityArrays(2);
    EXPECT_EQ(e.points, nullptr);
}

}  // namespace
