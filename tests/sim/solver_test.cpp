#include <cmath>

#include <gtest/gtest.h>

#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/test_bodies.h"
#include "sim/world.h"
#include "util/extended.h"

namespace {

// The world is empty (no gravity, floor and ceiling far away) unless a
// test sets it.
class SolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSimulation();
        WorldParams.floorZ = -1000.0f;
        WorldParams.ceilingZ = 1000.0f;
        WorldParams.restitution = 0.5f;
        WorldParams.floorFriction = 0.9f;
    }
    void TearDown() override { resetSimulation(); }

    // Two points on the x axis, the spring's rest length 10, stretched to
    // 10 + stretch.
    void stretchedPair(float massA, float massB, float stiffness, float stretch) {
        body.points = {massPoint(0, 0, 0, massA), massPoint(10 + stretch, 0, 0, massB)};
        body.springs = {Spring{0, 1, 10.0f, stiffness}};
        placeBody(0, body);
    }

    BodyArrays body;
};

TEST_F(SolverTest, SpringMovesEachEndByItsShare) {
    struct Case {
        float massA, massB, stiffness;
        float moveA, moveB;  // fractions of the stretch, toward each other
    };
    const Case cases[] = {
        {1, 1, 1.0f, 0.25f, 0.25f},    // half the stretch, shared equally
        {1, 1, 4.0f, 0.25f, 0.25f},    // held at half the stretch
        {1, 1, 0.5f, 0.125f, 0.125f},  // s k / 2
        {1, 3, 1.0f, 0.375f, 0.125f},  // the lighter end moves more
    };
    for (const Case& c : cases) {
        stretchedPair(c.massA, c.massB, c.stiffness, 4.0f);
        relaxSprings(0);
        EXPECT_FLOAT_EQ(body.points[0].x, 4.0f * c.moveA) << c.massA << " " << c.massB << " " << c.stiffness;
        EXPECT_FLOAT_EQ(body.points[1].x, 14.0f - 4.0f * c.moveB);
        // The same increments go into the velocities.
        EXPECT_FLOAT_EQ(body.points[0].vx, 4.0f * c.moveA);
        EXPECT_FLOAT_EQ(body.points[1].vx, -4.0f * c.moveB);
        EXPECT_EQ(body.points[0].y, 0.0f);
    }
}

TEST_F(SolverTest, CompressedSpringPushesApart) {
    stretchedPair(1, 1, 1.0f, -4.0f);
    relaxSprings(0);
    EXPECT_FLOAT_EQ(body.points[0].x, -1.0f);
    EXPECT_FLOAT_EQ(body.points[1].x, 7.0f);
}

TEST_F(SolverTest, SpringAtRestLengthIsSkipped) {
    stretchedPair(1, 1, 1.0f, 0.0f);
    body.points[0].vx = 0.25f;
    relaxSprings(0);
    EXPECT_EQ(body.points[0].x, 0.0f);
    EXPECT_EQ(body.points[0].vx, 0.25f);
    EXPECT_EQ(body.points[1].x, 10.0f);
}

TEST_F(SolverTest, CoincidentPointsChangeNothing) {
    body.points = {massPoint(1, 2, 3, 1), massPoint(1, 2, 3, 1)};
    body.springs = {Spring{0, 1, 5.0f, 1.0f}, Spring{0, 1, MIN_SPRING_LENGTH, 1.0f}};
    placeBody(0, body);
    relaxSprings(0);
    EXPECT_EQ(body.points[0].x, 1.0f);
    EXPECT_EQ(body.points[1].z, 3.0f);
    EXPECT_EQ(body.points[0].vx, 0.0f);
    EXPECT_FALSE(std::isnan(body.points[0].vy));
}

TEST_F(SolverTest, SpringsWithIndicesOutsideThePointsAreSkipped) {
    stretchedPair(1, 1, 1.0f, 4.0f);
    body.springs.push_back(Spring{1, 2, 1.0f, 1.0f});
    body.springs.push_back(Spring{-1, 0, 1.0f, 1.0f});
    placeBody(0, body);
    entityTable[0].numSprings = 3;
    body.springs[0].stiffness = 0.0f;  // only the bad ones could move anything
    relaxSprings(0);
    EXPECT_EQ(body.points[0].x, 0.0f);
    EXPECT_EQ(body.points[1].x, 14.0f);
}

TEST_F(SolverTest, SpeedIsCappedAndSmallSpeedsStop) {
    // Damped speed 150: scaled back to 100 in the same direction.
    body.points = {massPoint(0, 0, 0, 1), massPoint(0, 0, 0, 1)};
    const float fast = static_cast<float>(150.0 / static_cast<double>(VELOCITY_DAMPING));
    body.points[0].vx = fast * 0.6f;
    body.points[0].vy = fast * 0.8f;
    body.points[1].vx = static_cast<float>(0.005 / static_cast<double>(VELOCITY_DAMPING));
    placeBody(0, body);
    integratePoints(0, 1);
    EXPECT_NEAR(vectorLength(body.points[0].vx, body.points[0].vy, body.points[0].vz), 100.0f, 1e-4);
    EXPECT_NEAR(body.points[0].vx / body.points[0].vy, 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(body.points[0].x, fast * 0.6f);  // moved before the cap
    EXPECT_EQ(body.points[1].vx, 0.0f);
    EXPECT_GT(body.points[1].x, 0.0f);
}

TEST_F(SolverTest, SpeedLimitsComeBeforeGravity) {
    // Pass 0 with gravity: a point stopped for its low speed still falls by
    // the whole of gravity, and a capped one ends faster than 100 by it.
    WorldParams.gravity = -0.25f;
    body.points = {massPoint(0, 0, 0, 1), massPoint(0, 0, 0, 1)};
    body.points[0].vx = static_cast<float>(0.005 / static_cast<double>(VELOCITY_DAMPING));
    body.points[1].vz = static_cast<float>(-150.0 / static_cast<double>(VELOCITY_DAMPING));
    placeBody(0, body);
    integratePoints(0, 0);
    EXPECT_EQ(body.points[0].vx, 0.0f);
    EXPECT_EQ(body.points[0].vz, -0.25f);
    EXPECT_EQ(body.points[1].vx, 0.0f);
    EXPECT_FLOAT_EQ(body.points[1].vz, -100.25f);
}

TEST_F(SolverTest, DampingOncePerPass) {
    body.points = {massPoint(0, 0, 0, 1)};
    body.points[0].vx = 1.0f;
    placeBody(0, body);
    stepEntity(0);
    const float once = static_cast<float>(1.0L * VELOCITY_DAMPING);
    EXPECT_EQ(body.points[0].vx, static_cast<float>(static_cast<Extended>(once) * VELOCITY_DAMPING));
    EXPECT_EQ(body.points[0].x, static_cast<float>(1.0L + once));  // moved twice
}

TEST_F(SolverTest, FloorBouncesWithFrictionAndNoGravity) {
    WorldParams.floorZ = 0.0f;
    WorldParams.gravity = -0.5f;
    body.points = {massPoint(0, 0, 0.5f, 1)};
    body.points[0].vx = 2.0f;
    body.points[0].vz = -1.0f;
    placeBody(0, body);
    integratePoints(0, 0);
    const MassPoint& p = body.points[0];
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_FLOAT_EQ(p.vx, 2.0f * VELOCITY_DAMPING * 0.9f);
    EXPECT_FLOAT_EQ(p.vz, 1.0f * VELOCITY_DAMPING * 0.5f);  // reversed, no gravity added
}

TEST_F(SolverTest, CeilingBouncesAndStillGetsGravity) {
    WorldParams.ceilingZ = 10.0f;
    WorldParams.gravity = -0.5f;
    body.points = {massPoint(0, 0, 9.5f, 1)};
    body.points[0].vz = 1.0f;
    placeBody(0, body);
    integratePoints(0, 0);
    EXPECT_EQ(body.points[0].z, 10.0f);
    EXPECT_FLOAT_EQ(body.points[0].vz, -1.0f * VELOCITY_DAMPING * 0.5f - 0.5f);
}

TEST_F(SolverTest, GravityOncePerFrame) {
    WorldParams.gravity = -0.25f;
    body.points = {massPoint(0, 0, 100, 1)};
    placeBody(0, body);
    stepEntity(0);
    // Pass 0: move 0, damp 0, gravity -0.25; pass 1: move -0.25, damp.
    EXPECT_EQ(body.points[0].z, 99.75f);
    EXPECT_EQ(body.points[0].vz, static_cast<float>(-0.25L * VELOCITY_DAMPING));
}

TEST_F(SolverTest, CentroidIsTakenBeforeAnyPointMoves) {
    body.points = {massPoint(0, 0, 0, 1), massPoint(2, 0, 0, 1)};
    body.points[0].vx = 5.0f;
    placeBody(0, body);
    stepEntity(0);
    EXPECT_EQ(entityTable[0].centroidX, 1.0f);
}

TEST_F(SolverTest, WindOnlyForFlagBodiesAndOnlyInPassZero) {
    WorldParams.windStrength = 1.0f;
    WorldParams.windDirZ = 1.0f;
    auto triangle = [&](int16_t flags) {
        body.points = {massPoint(0, 0, 0, 1), massPoint(1, 0, 0, 1), massPoint(0, 1, 0, 1)};
        body.faces = {Face{0, 1, 2}};
        placeBody(0, body, flags);
        stepEntity(0);
    };
    triangle(0);
    EXPECT_EQ(body.points[1].vz, 0.0f);
    triangle(1);
    // Face square to the wind: g = (0, 0, 1) per corner, once, then damped
    // in both passes.
    const float once = static_cast<float>(1.0L * VELOCITY_DAMPING);
    EXPECT_EQ(body.points[1].vz, static_cast<float>(static_cast<Extended>(once) * VELOCITY_DAMPING));
}

TEST_F(SolverTest, InactiveSlotIsNotStepped) {
    body.points = {massPoint(0, 0, 0, 1)};
    body.points[0].vx = 1.0f;
    placeBody(0, body);
    entityTable[0].numPoints = 0;
    stepEntity(0);
    stepEntity(-1);
    stepEntity(MAX_ENTITIES);
    EXPECT_EQ(body.points[0].x, 0.0f);
}

}  // namespace
