// The demo scene over 20,000 frames (about five minutes at 70 frames a
// second) with the cube pushed about by the mouse, into the flag pole
// among other places: it must stay sound.
#include <cmath>

#include <gtest/gtest.h>

#include "driver/demo_fixture.h"
#include "sim/entity.h"
#include "sim/solver.h"
#include "sim/world.h"

namespace {

constexpr int FRAMES = 20000;
constexpr uint64_t FRAME_NANOS_X1000 = 1000000000000ull / 70;  // a frame in picoseconds

// Mouse motion for one frame: every 400 frames a push of five frames, in a
// round of six directions (the third toward the pole).
void scriptedMouse(int frame) {
    static const int pushes[6][2] = {{10, 0}, {0, -10}, {-40, 0}, {0, 10}, {-10, -10}, {30, 10}};
    const int* push = pushes[(frame / 400) % 6];
    if (frame % 400 < 5) {
        headless::moveMouse(push[0], push[1]);
    }
}

double length(const MassPoint& a, const MassPoint& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The pole is the points of the flag body whose mass is at least 6 (the
// flag's own points are light): its highest and lowest.
struct Pole {
    int top = -1;
    int base = -1;
};

Pole findPole(const Entity& e) {
    Pole pole;
    for (int i = 0; i < e.numPoints; ++i) {
        if (e.points[i].mass < 6.0f) {
            continue;
        }
        if (pole.top < 0 || e.points[i].z > e.points[pole.top].z) {
            pole.top = i;
        }
        if (pole.base < 0 || e.points[i].z < e.points[pole.base].z) {
            pole.base = i;
        }
    }
    return pole;
}

TEST_F(DemoTest, TwentyThousandFramesStaySound) {
    StdoutCapture out;
    demoStartup();
    const Entity& cube = entityTable[0];
    const Entity& flag = entityTable[1];
    const Pole pole = findPole(flag);
    ASSERT_GE(pole.top, 0);
    const double poleHeight = flag.points[pole.top].z - flag.points[pole.base].z;
    ASSERT_GT(poleHeight, 100.0);
    const World& w = WorldParams;
    // A collision shifts whole bodies after their own step, which may press
    // a body into the floor until its next step puts it back: allow that
    // much between frames, and none once a body's step has run.
    const float allowance = 1.0f;
    float lowest = w.floorZ;
    int collisionsSeen = 0;
    for (int f = 0; f < FRAMES; ++f) {
        scriptedMouse(f);
        headless::advanceTo(static_cast<uint64_t>(f) * FRAME_NANOS_X1000 / 1000);
        ASSERT_TRUE(demoRunning());
        demoFrame();
        const float cubeToFlag = vectorLength(cube.centroidX - flag.centroidX, cube.centroidY - flag.centroidY,
                                              cube.centroidZ - flag.centroidZ);
        if (cubeToFlag < cube.radius + flag.radius) {
            ++collisionsSeen;
        }
        for (const Entity* e : {&cube, &flag}) {
            for (int i = 0; i < e->numPoints; ++i) {
                const MassPoint& p = e->points[i];
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << f;
                ASSERT_TRUE(std::isfinite(p.vx) && std::isfinite(p.vy) && std::isfinite(p.vz)) << "frame " << f;
                ASSERT_GE(p.z, w.floorZ - allowance) << "frame " << f;
                ASSERT_LE(p.z, w.ceilingZ + allowance) << "frame " << f;
                lowest = std::fmin(lowest, p.z);
            }
        }
    }
    EXPECT_GT(collisionsSeen, 0) << "the script should drive the cube into the pole";
    // One more step of each body alone puts every point back in bounds.
    stepEntity(0);
    stepEntity(1);
    for (const Entity* e : {&cube, &flag}) {
        for (int i = 0; i < e->numPoints; ++i) {
            EXPECT_GE(e->points[i].z, w.floorZ);
            EXPECT_LE(e->points[i].z, w.ceilingZ);
        }
        double worst = 0;
        for (int i = 0; i < e->numSprings; ++i) {
            const Spring& s = e->springs[i];
            const double stretch = length(e->points[s.p0], e->points[s.p1]) / s.restLength - 1.0;
            worst = std::fmax(worst, std::fabs(stretch));
        }
        EXPECT_LT(worst, 0.25);
    }
    // The pole still stands: its top above its base by nearly its height,
    // leaning little, and its feet on the floor.
    const MassPoint& top = flag.points[pole.top];
    const MassPoint& base = flag.points[pole.base];
    EXPECT_GT(top.z - base.z, 0.95 * poleHeight);
    EXPECT_LT(std::hypot(top.x - base.x, top.y - base.y), 0.1 * poleHeight);
    EXPECT_NEAR(base.z, w.floorZ, 0.5);
    out.take();
}

}  // namespace
