/*
 * Checks how wind changes the velocities of a body's points, and how the random gust is drawn,
 * mostly against values small enough to work out by hand. A wind case sets strength and direction
 * in WorldParams, sometimes the global gust as well, places a body in slot 0 and calls applyWind
 * directly, without the rest of the frame step. The slot points at the fixture's own arrays, so
 * results are read straight from them. Points start at rest unless a case sets a speed, which
 * makes the final velocity the wind's own contribution.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "sim/entity.h"
#include "sim/test_bodies.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "util/random.h"
#include "util/extended.h"

namespace {

class WindTest : public ::testing::Test {
protected:
    // Cases that set no gust expect exact speeds, so the reset has to leave gust at zero.
    void SetUp() override { resetSimulation(); }
    void TearDown() override { resetSimulation(); }

    // A right triangle in the x-y plane (normal along z).
    void flatTriangle(float m0 = 1, float m1 = 1, float m2 = 1, bool reversed = false) {
        // New points also clear the speeds of an earlier run. placeBody must come after both
        // assignments, because the slot holds pointers into these vectors.
        body.points = {massPoint(0, 0, 0, m0), massPoint(1, 0, 0, m1), massPoint(0, 1, 0, m2)};
        body.faces = {reversed ? Face{0, 2, 1} : Face{0, 1, 2}};
        placeBody(0, body, 1);
    }
    void wind(float strength, float x, float y, float z) {
        WorldParams.windStrength = strength;
        WorldParams.windDirX = x;
        WorldParams.windDirY = y;
        WorldParams.windDirZ = z;
    }

    BodyArrays body;
};

TEST_F(WindTest, SquareFaceGetsTheStrengthAlongTheWind) {
    wind(0.5f, 0, 0, 1);
    gust = 0.25f;
    flatTriangle();
    applyWind(0);
    for (const MassPoint& p : body.points) {
        EXPECT_EQ(p.vz, 0.75f);
        EXPECT_EQ(p.vx, 0.0f);
    }
}

// The direction is not normalised: its length counts once in the part square to the face and again
// in the push, so 0.5 * 2 * 2 = 2.
TEST_F(WindTest, DoublingTheDirectionQuadruplesTheForce) {
    wind(0.5f, 0, 0, 2);
    flatTriangle();
    applyWind(0);
    EXPECT_EQ(body.points[0].vz, 2.0f);
}

TEST_F(WindTest, FaceAlongTheWindGetsNothing) {
    wind(1.0f, 1, 0, 0);
    flatTriangle();
    applyWind(0);
    for (const MassPoint& p : body.points) {
        EXPECT_EQ(p.vx, 0.0f);
        EXPECT_EQ(p.vz, 0.0f);
    }
}

TEST_F(WindTest, NegativeStrengthBlowsBackwards) {
    wind(0.1f, 0, 0, 1);
    // Strength and gust are summed without a clamp at zero: 0.1 - 0.35 = -0.25.
    gust = -0.35f;
    flatTriangle();
    applyWind(0);
    EXPECT_FLOAT_EQ(body.points[2].vz, -0.25f);
}

TEST_F(WindTest, WindingDoesNotMatter) {
    wind(0.3f, 0.2f, 0.5f, 1.0f);
    flatTriangle();
    body.points[0].vx = 0.7f;
    body.points[0].vz = -0.4f;
    applyWind(0);
    // Kept as a copy, since the next flatTriangle overwrites body. Reversing swaps corners 1 and 2
    // only, so the moving corner 0 stays first and drag reads the same speed.
    const BodyArrays forward = body;
    flatTriangle(1, 1, 1, true);
    body.points[0].vx = 0.7f;
    body.points[0].vz = -0.4f;
    applyWind(0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(body.points[i].vx, forward.points[i].vx);
        EXPECT_EQ(body.points[i].vy, forward.points[i].vy);
        EXPECT_EQ(body.points[i].vz, forward.points[i].vz);
    }
}

TEST_F(WindTest, EachCornerGetsTheWholeForceOverItsMass) {
    wind(1.0f, 0, 0, 1);
    flatTriangle(1, 2, 4);
    applyWind(0);
    EXPECT_EQ(body.points[0].vz, 1.0f);
    EXPECT_EQ(body.points[1].vz, 0.5f);
    EXPECT_EQ(body.points[2].vz, 0.25f);
}

TEST_F(WindTest, SharedCornerGetsOneShareAFace) {
    wind(1.0f, 0, 0, 1);
    body.points = {massPoint(0, 0, 0, 1), massPoint(1, 0, 0, 1), massPoint(0, 1, 0, 1), massPoint(-1, 0, 0, 1)};
    body.faces = {Face{0, 1, 2}, Face{0, 2, 3}};
    placeBody(0, body, 1);
    applyWind(0);
    // The second face sees the first one's change: its first corner now
    // moves at 1 square to it, so its drag takes 0.003 off.
    const float second = static_cast<float>(1.0L + WIND_DRAG * 1.0L * 1.0L);
    // Corners 0 and 2 lie on both faces and end near 1.997; corner 1 has only the first face's 1,
    // corner 3 only the second's 0.997. The result depends on face order.
    EXPECT_EQ(body.points[0].vz, static_cast<float>(1.0L + second));
    EXPECT_EQ(body.points[2].vz, static_cast<float>(1.0L + second));
    EXPECT_EQ(body.points[1].vz, 1.0f);
    EXPECT_EQ(body.points[3].vz, second);
}

TEST_F(WindTest, DragOpposesTheFirstCornersMotion) {
    // No wind; the first corner moves square to the face at speed 2.
    wind(0.0f, 0, 0, 1);
    flatTriangle();
    body.points[0].vz = 2.0f;
    applyWind(0);
    // g = -0.003 * |n.u| / |u| * u = -0.006 on z, for every corner.
    const float g = static_cast<float>(WIND_DRAG * 1.0 * 2.0);
    EXPECT_EQ(body.points[0].vz, static_cast<float>(2.0L + g));
    EXPECT_EQ(body.points[1].vz, g);
    EXPECT_EQ(body.points[2].vz, g);
}

TEST_F(WindTest, NoDragFromOtherCorners) {
    wind(0.0f, 0, 0, 1);
    flatTriangle();
    body.points[1].vz = 2.0f;
    applyWind(0);
    EXPECT_EQ(body.points[0].vz, 0.0f);
    EXPECT_EQ(body.points[1].vz, 2.0f);
}

TEST_F(WindTest, CollinearCornersAddNothing) {
    wind(1.0f, 0, 0, 1);
    body.points = {massPoint(0, 0, 0, 1), massPoint(1, 0, 0, 1), massPoint(2, 0, 0, 1)};
    // With wind blowing and the first corner moving, both push and drag would show if a face
    // without area were not passed over.
    body.points[0].vz = 1.0f;
    body.faces = {Face{0, 1, 2}, Face{0, 7, 1}};  // the second is outside the points
    placeBody(0, body, 1);
    applyWind(0);
    EXPECT_EQ(body.points[0].vz, 1.0f);
    EXPECT_EQ(body.points[1].vz, 0.0f);
}

TEST_F(WindTest, GustIsAWholeNumberOfStepsFromTheGenerator) {
    seedRandom(1234);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        randomGust();
        const double steps = static_cast<double>(gust) / static_cast<double>(GUST_STEP);
        const int whole = static_cast<int>(std::lround(steps));
        EXPECT_GE(whole, -50);
        EXPECT_LE(whole, 49);
        EXPECT_EQ(gust, static_cast<float>(whole * static_cast<Extended>(GUST_STEP)));
        seen.insert(whole);
    }
    // The remainder 0 to 99 less 50 gives -50 to 49, and the fixed seed makes it repeatable that
    // 2000 draws reach all 100.
    EXPECT_EQ(seen.size(), 100u);
    // The first gust after seeding is the first generator value's.
    seedRandom(7);
    // Seeding again replays the same value: one ending in 37 gives 37 - 50 = -13 steps.
    const int r = nextRandom();
    seedRandom(7);
    randomGust();
    EXPECT_EQ(gust, static_cast<float>((r % 100 - 50) * static_cast<Extended>(GUST_STEP)));
}

}  // namespace
