#include <cmath>
#include <cstring>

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

// The springs are relaxed in an order of their own (by level, so that
// springs sharing no point overlap); it must give what index order gives,
// bit for bit.  Index order is had from the solver itself, one spring at a
// time: a slot pointed at spring i alone relaxes exactly that spring.
class SpringOrderTest : public SolverTest {
protected:
    uint32_t seed = 2024;
    int next(int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    }
    float real(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next(1 << 20)) / (1 << 20); }

    // n points in a box, moving, with masses from light to anchor-heavy.
    BodyArrays randomBody(int points, int springs) {
        BodyArrays b;
        for (int i = 0; i < points; ++i) {
            MassPoint p = massPoint(real(-50, 50), real(-50, 50), real(-50, 50),
                                    next(8) == 0 ? 2000.0f : real(0.1f, 6.0f));
            p.vx = real(-1, 1);
            p.vy = real(-1, 1);
            p.vz = real(-1, 1);
            b.points.push_back(p);
        }
        for (int i = 0; i < springs; ++i) {
            // Mostly good pairs; some repeated, some with one point twice,
            // some with an end outside the points.
            int16_t p0 = static_cast<int16_t>(next(points));
            int16_t p1 = static_cast<int16_t>(next(points));
            if (next(20) == 0) p1 = p0;
            if (next(25) == 0) p0 = static_cast<int16_t>(next(2) == 0 ? -1 - next(5) : points + next(5));
            const float rest = next(10) == 0 ? 0.0f : real(0.0f, 60.0f);
            b.springs.push_back(Spring{p0, p1, rest, next(10) == 0 ? 0.0f : real(0.0f, 2.0f)});
        }
        return b;
    }

    // relaxSprings in index order, one spring at a time through slot 1.
    void relaxInIndexOrder(BodyArrays& b) {
        for (Spring& s : b.springs) {
            Entity& e = entityTable[1];
            e = Entity{};
            e.numPoints = static_cast<int16_t>(b.points.size());
            e.numSprings = 1;
            e.points = b.points.data();
            e.springs = &s;
            relaxSprings(1);
        }
        entityTable[1] = Entity{};
    }

    static void expectSamePoints(const BodyArrays& want, const BodyArrays& got, int trial) {
        ASSERT_EQ(want.points.size(), got.points.size());
        for (size_t i = 0; i < want.points.size(); ++i) {
            const MassPoint& a = want.points[i];
            const MassPoint& b = got.points[i];
            // Bit for bit, so that a NaN or a signed zero counts too.
            const bool same = std::memcmp(&a.x, &b.x, 6 * sizeof(float)) == 0;
            ASSERT_TRUE(same) << "trial " << trial << " point " << i << ": (" << a.x << " " << a.y << " " << a.z
                              << " | " << a.vx << " " << a.vy << " " << a.vz << ") against (" << b.x << " " << b.y
                              << " " << b.z << " | " << b.vx << " " << b.vy << " " << b.vz << ")";
        }
    }
};

TEST_F(SpringOrderTest, RelaxationMatchesIndexOrderOnRandomBodies) {
    for (int trial = 0; trial < 400; ++trial) {
        const int points = 1 + next(70);
        BodyArrays body = randomBody(points, next(4 * points + 1));
        BodyArrays plain = body;
        // Several passes, so that every spring works on points the others moved.
        placeBody(0, body);
        for (int pass = 0; pass < 3; ++pass) {
            relaxSprings(0);
            relaxInIndexOrder(plain);
        }
        expectSamePoints(plain, body, trial);
    }
}

TEST_F(SpringOrderTest, StepMatchesIndexOrderOnRandomBodies) {
    WorldParams.gravity = -0.05f;
    WorldParams.floorZ = -30.0f;
    WorldParams.ceilingZ = 40.0f;
    WorldParams.windStrength = 0.5f;
    WorldParams.windDirX = 0.3f;
    WorldParams.windDirZ = 1.0f;
    for (int trial = 0; trial < 200; ++trial) {
        const int points = 3 + next(60);
        BodyArrays body = randomBody(points, next(4 * points + 1));
        for (int i = 0; i + 2 < points; i += 2) {
            body.faces.push_back(Face{static_cast<int16_t>(i), static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 2)});
        }
        BodyArrays plain = body;
        const int16_t flags = static_cast<int16_t>(next(2));
        placeBody(0, body, flags);
        placeBody(2, plain, flags);
        for (int frame = 0; frame < 3; ++frame) {
            stepEntity(0);
            // The same frame from its pieces, the springs in index order.
            computeCentroid(2);
            for (int pass = 0; pass < SOLVER_PASSES; ++pass) {
                if (pass == 0 && (flags & 1) != 0) {
                    applyWind(2);
                }
                relaxInIndexOrder(plain);
                integratePoints(2, pass);
            }
        }
        expectSamePoints(plain, body, trial);
        EXPECT_EQ(entityTable[0].centroidX, entityTable[2].centroidX);
    }
}

// The order is kept from call to call; whatever changes the springs must
// be noticed: a spring edited in place, another array at the same place, a
// new spring count or point count.
TEST_F(SpringOrderTest, ChangedSpringsAreNoticed) {
    for (int trial = 0; trial < 100; ++trial) {
        const int points = 4 + next(30);
        BodyArrays body = randomBody(points, 2 * points);
        placeBody(0, body);
        relaxSprings(0);  // builds the order
        BodyArrays plain = body;
        switch (trial % 4) {
            case 0: {  // an end moved to another point
                Spring& s = body.springs[static_cast<size_t>(next(static_cast<int>(body.springs.size())))];
                s.p1 = static_cast<int16_t>(next(points));
                break;
            }
            case 1: {  // all new springs in the same array
                const BodyArrays other = randomBody(points, 2 * points);
                for (size_t i = 0; i < body.springs.size(); ++i) body.springs[i] = other.springs[i];
                break;
            }
            case 2:  // fewer springs
                entityTable[0].numSprings = static_cast<int16_t>(next(2 * points));
                body.springs.resize(static_cast<size_t>(entityTable[0].numSprings));
                break;
            case 3:  // fewer points: springs to the ones dropped are skipped
                entityTable[0].numPoints = static_cast<int16_t>(1 + next(points - 1));
                body.points.resize(static_cast<size_t>(entityTable[0].numPoints));
                break;
        }
        plain = body;
        relaxSprings(0);
        relaxInIndexOrder(plain);
        expectSamePoints(plain, body, trial);
    }
}

// One spring against its rule written out step by step (d, its length L,
// the direction n, the stretch s, the force F held to half the stretch, the
// shares by mass, each stored value rounded to float), on random pairs and
// on stiffnesses and lengths at the edges: around 1 (where the cap starts),
// 0, negative, huge, infinite and not a number.
TEST_F(SpringOrderTest, OneSpringFollowsItsRule) {
    const float edgeValues[] = {0.0f, 1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), -1.0f, 3.0f,
                              1e30f, -1e30f, INFINITY, -INFINITY, NAN, 1e-30f};
    auto pick = [&](float lo, float hi) {
        return next(4) == 0 ? edgeValues[next(static_cast<int>(std::size(edgeValues)))] : real(lo, hi);
    };
    for (int trial = 0; trial < 20000; ++trial) {
        MassPoint a = massPoint(pick(-20, 20), real(-20, 20), real(-20, 20), pick(0.1f, 5.0f));
        MassPoint b = next(20) == 0 ? a : massPoint(real(-20, 20), pick(-20, 20), real(-20, 20), pick(0.1f, 5.0f));
        a.vx = real(-1, 1);
        b.vz = real(-1, 1);
        const float r = pick(0.0f, 40.0f);
        const float k = pick(0.0f, 2.0f);

        // The rule.
        MassPoint ea = a;
        MassPoint eb = b;
        const Float3 d = rounded(position(eb) - position(ea));
        const float len = vectorLength(d);
        const float L = len > 0 ? len : MIN_SPRING_LENGTH;
        if (r != L) {
            const Float3 n = rounded(d / L);
            const float s = static_cast<float>(static_cast<Extended>(L) - r);
            Extended F = static_cast<Extended>(s) * k * SPRING_GAIN;
            const Extended c = static_cast<Extended>(SPRING_GAIN) * s;
            if (r < L && c < F) F = c;
            if (r > L && c > F) F = c;
            const Extended massSum = static_cast<Extended>(ea.mass) + eb.mass;
            const float fa = static_cast<float>(F * eb.mass / massSum);
            const float fb = static_cast<float>(F * ea.mass / massSum);
            const Float3 ia = rounded(fa * n);
            const Float3 ib = rounded(fb * n);
            setVelocity(ea, velocity(ea) + ia);
            setVelocity(eb, velocity(eb) - ib);
            setPosition(ea, position(ea) + ia);
            setPosition(eb, position(eb) - ib);
        }

        BodyArrays got;
        got.points = {a, b};
        got.springs = {Spring{0, 1, r, k}};
        placeBody(0, got);
        relaxSprings(0);
        // Bit for bit, except that a value that is not a number need only
        // be not a number: which sign and payload a NaN carries depends on
        // whether the compiler did that step on the coprocessor or in SSE,
        // which is its choice wherever the numbers come out the same.
        const MassPoint want[2] = {ea, eb};
        for (int i = 0; i < 2; ++i) {
            const float* w = &want[i].x;
            const float* g = &got.points[static_cast<size_t>(i)].x;
            for (int f = 0; f < 6; ++f) {
                const bool same = std::memcmp(&w[f], &g[f], sizeof(float)) == 0 || (std::isnan(w[f]) && std::isnan(g[f]));
                ASSERT_TRUE(same) << "trial " << trial << " point " << i << " field " << f << ": " << w[f] << " against "
                                  << g[f] << " (r " << r << ", k " << k << ")";
            }
        }
    }
}
