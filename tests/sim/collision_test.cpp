#include <gtest/gtest.h>

#include "sim/collision.h"
#include "sim/entity.h"
#include "sim/test_bodies.h"

namespace {

// Two one-point bodies: their centroids are set directly, as computeCentroid
// would have stored them.
class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override { resetSimulation(); }
    void TearDown() override { resetSimulation(); }

    void bodies(float xi, float xj, float radius, float massI, float massJ) {
        a.points = {massPoint(xi, 0, 0, massI)};
        b.points = {massPoint(xj, 0, 0, massJ)};
        placeBody(0, a, 0, radius);
        placeBody(1, b, 0, radius);
        entityTable[0].centroidX = xi;
        entityTable[1].centroidX = xj;
    }

    BodyArrays a, b;
};

TEST_F(CollisionTest, TouchingSpheresAreLeftAlone) {
    bodies(0, 10, 5, 1, 1);
    collideEntities(0, 1);
    EXPECT_EQ(a.points[0].x, 0.0f);
    EXPECT_EQ(b.points[0].vx, 0.0f);
    bodies(0, 9.999f, 5, 1, 1);
    collideEntities(0, 1);
    EXPECT_LT(a.points[0].x, 0.0f);
}

TEST_F(CollisionTest, ShiftsShareHalfTheOverlapByMass) {
    struct Case {
        float massI, massJ;
        float shiftI, shiftJ;  // fractions of the overlap
    };
    for (const Case& c : {Case{1, 1, 0.25f, 0.25f}, Case{1, 3, 0.375f, 0.125f}}) {
        bodies(0, 6, 5, c.massI, c.massJ);  // overlap 4
        collideEntities(0, 1);
        EXPECT_FLOAT_EQ(a.points[0].x, -4.0f * c.shiftI);
        EXPECT_FLOAT_EQ(b.points[0].x, 6.0f + 4.0f * c.shiftJ);
        // The kick: 0.65 of the shift on x, over the mass held at 0.4.
        EXPECT_FLOAT_EQ(a.points[0].vx, -4.0f * c.shiftI * 0.65f / std::max(c.massI, 0.4f));
        // The stored centroids are not refreshed.
        EXPECT_EQ(entityTable[0].centroidX, 0.0f);
    }
}

TEST_F(CollisionTest, KickIsWeakerOnTheVertical) {
    // Two one-point bodies of mass 2 overlapping by 15 along (0.6, 0, 0.8):
    // equal masses, so body i is shifted by a quarter of the overlap.
    a.points = {massPoint(0, 0, 0, 2)};
    b.points = {massPoint(0, 0, 0, 2)};
    placeBody(0, a, 0, 10);
    placeBody(1, b, 0, 10);
    entityTable[1].centroidX = 3;
    entityTable[1].centroidZ = 4;  // distance 5, overlap 15
    collideEntities(0, 1);
    const float sx = a.points[0].x;
    const float sz = a.points[0].z;
    EXPECT_FLOAT_EQ(sx, -15.0f * 0.25f * 0.6f);
    EXPECT_FLOAT_EQ(sz, -15.0f * 0.25f * 0.8f);
    EXPECT_FLOAT_EQ(a.points[0].vx, sx * 0.65f / 2.0f);
    EXPECT_FLOAT_EQ(a.points[0].vz, sz * 0.25f / 2.0f);
}

TEST_F(CollisionTest, CloseCentroidsCountAsOneApart) {
    bodies(0, 0.5f, 5, 1, 1);
    collideEntities(0, 1);
    // D = 1: direction (0.5, 0, 0), q = 0.5 (1 - 10) / 2.
    const float q = static_cast<float>(0.5L * (1.0L - 10.0L) / 2.0L);
    EXPECT_FLOAT_EQ(a.points[0].x, q * 0.5f);
    EXPECT_FLOAT_EQ(b.points[0].x, 0.5f - q * 0.5f);
}

TEST_F(CollisionTest, SameBodyOrEmptyBodyChangesNothing) {
    bodies(0, 3, 5, 1, 1);
    collideEntities(0, 0);
    EXPECT_EQ(a.points[0].x, 0.0f);
    EXPECT_EQ(a.points[0].vx, 0.0f);
    entityTable[1].numPoints = 0;
    collideEntities(0, 1);
    collideEntities(1, 0);
    collideEntities(0, MAX_ENTITIES);
    EXPECT_EQ(a.points[0].x, 0.0f);
    EXPECT_EQ(b.points[0].x, 3.0f);
}

TEST_F(CollisionTest, PairWithoutMassIsLeftAlone) {
    bodies(0, 3, 5, 1, 1);
    entityTable[0].totalMass = 0;
    entityTable[1].totalMass = 0;
    collideEntities(0, 1);
    EXPECT_EQ(a.points[0].x, 0.0f);
}

TEST_F(CollisionTest, SecondHandlingUsesTheOldCentroid) {
    // (0, 1) shifts both; (1, 0) still sees the stored centroids, so it
    // shifts them again by the same amounts.
    bodies(0, 6, 5, 1, 1);
    collideEntities(0, 1);
    collideEntities(1, 0);
    EXPECT_FLOAT_EQ(a.points[0].x, -2.0f);
    EXPECT_FLOAT_EQ(b.points[0].x, 8.0f);
}

}  // namespace
