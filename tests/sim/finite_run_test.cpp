// Every scene the loaders take must run.  Generated worlds and bodies, many
// of their values at or next to the bounds the loaders hold them to, and the
// demo's own scene with its world's values at their bounds one by one, are
// written to files, loaded, and run for 10,000 frames through the steps the
// driver's frame takes.  Every position and velocity must stay finite, and no
// body may fly apart.
//
// SOFTBODY_FINITE_RUN_CASES sets the number of generated scenes (default
// below); a failure names its case and prints its files.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/body_file.h"
#include "sim/entity.h"
#include "sim/step_bodies.h"
#include "sim/test_bodies.h"
#include "sim/wind.h"
#include "sim/world.h"
#include "support/machine.h"
#include "util/random.h"

namespace {

constexpr int DEFAULT_CASES = 20;
constexpr int FRAMES = 10000;
// The driver's mouse push: a frame's 16-bit motion count times this.
constexpr double PUSH_SCALE = 0.0087;
const std::string CUBE_FILE = std::string(SOFTBODY_SOURCE_DIR) + "/data/cubeh.ent";
const std::string FLAG_FILE = std::string(SOFTBODY_SOURCE_DIR) + "/data/flagpole.ent";

int caseCount() {
    const char* text = std::getenv("SOFTBODY_FINITE_RUN_CASES");
    if (text == nullptr || *text == '\0') {
        return DEFAULT_CASES;
    }
    return std::atoi(text);
}

// The largest float not above the bound: a value the loaders must still
// take.
float atMost(double bound) {
    float f = static_cast<float>(bound);
    if (static_cast<double>(f) > bound) {
        f = std::nextafter(f, 0.0f);
    }
    return f;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Worlds and bodies from one seed.  The generator's own arithmetic (not the
// standard distributions, whose algorithms differ between libraries), so a
// case is the same scene everywhere.
class SceneGenerator {
public:
    SceneGenerator(uint64_t seed, double boundShare) : rng_(seed), boundShare_(boundShare) {}

    std::string world() {
        // Floor and ceiling first: the bounds of gravity and restitution
        // depend on them.
        double floorZ = -uniform(0, 200);
        double ceilingZ = floorZ + uniform(50, 1000);
        switch (below(6)) {
            case 0:  // a narrow band
                ceilingZ = floorZ + uniform(0, 5);
                break;
            case 1:  // the band as wide as floats go
                floorZ = -atMost(FLT_MAX);
                ceilingZ = atMost(FLT_MAX);
                break;
            case 2:  // far away, either side
                floorZ = sign() * logUniform(1e3, FLT_MAX);
                ceilingZ = floorZ + uniform(0, 1000);
                break;
            case 3:  // just high enough to hold the heights, or just too high
                ceilingZ = floorZ + (chance(0.5) ? KICK_LIMIT : 1.01 * KICK_LIMIT);
                break;
            default:
                break;
        }
        if (chance(0.25)) {
            std::swap(floorZ, ceilingZ);
        }
        World bounds{};
        bounds.floorZ = static_cast<float>(floorZ);
        bounds.ceilingZ = static_cast<float>(ceilingZ);
        const double gravity = upTo(gravityLimit(bounds), 0.1);
        const double restitution = upTo(restitutionLimit(bounds), 1.2);
        double friction = uniform(FRICTION_MIN, 1.2);
        if (chance(boundShare_)) {
            friction = chance(0.5) ? FRICTION_MIN : atMost(FRICTION_MAX);
        } else if (chance(0.3)) {
            friction = logUniform(1, FRICTION_MAX);
        }

        // A direction of some length, and a strength that, gusts included,
        // stays within the push limit.
        double direction[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const double norm =
            std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        const double length = chance(0.2) ? 0.0 : (chance(0.2) ? 1.0 : logUniform(1e-3, 200));
        for (double& c : direction) {
            c = norm > 0 ? c / norm * length : 0.0;
        }
        const double squared = length * length;
        const double strongest = squared > 0 ? WIND_PUSH_LIMIT / squared - GUST_LIMIT : 1.0;
        const double strength = sign() * (chance(boundShare_) ? strongest * (1 - 1e-6) : uniform(0, std::fmin(strongest, 1)));
        return number(gravity) + " " + number(restitution) + " " + number(friction) + "\n" + number(bounds.floorZ) +
               " " + number(bounds.ceilingZ) + "\n" + number(strength) + " " + number(direction[0]) + " " +
               number(direction[1]) + " " + number(direction[2]) + "\n";
    }

    std::string body() {
        const int n = 1 + below(12);
        const bool windBlown = chance(0.5);
        const int numSprings = below(3 * n + 1);
        const int numFaces = below(windBlown ? 2 * n + 1 : 3);

        // Points: somewhere in the scene, or every coordinate at the limit.
        const bool atTheLimit = chance(boundShare_ / 3);
        const float limit = atMost(windBlown ? WIND_COORD_LIMIT : COORD_LIMIT);
        const double size = logUniform(0.1, 300);
        const double centre[3] = {uniform(-300, 300), uniform(-300, 300), uniform(-100, 300)};
        std::vector<double> coords(static_cast<size_t>(3 * n));
        for (size_t i = 0; i < coords.size(); ++i) {
            coords[i] = atTheLimit ? sign() * limit : centre[i % 3] + uniform(-size, size);
        }

        std::vector<double> mass(static_cast<size_t>(n));
        const int massStyle = below(5);
        for (double& m : mass) {
            switch (massStyle) {
                case 0:  // all alike
                    m = 1;
                    break;
                case 1:  // some weightless, the rest anything
                    m = chance(0.3) ? 0.0 : logUniform(1e-30, 1e30);
                    break;
                case 2:  // together as light as a body may be
                    m = MIN_TOTAL_MASS * 1.01 / n;
                    break;
                case 3:  // together as heavy as a body may be
                    m = FLT_MAX * 0.999 / n;
                    break;
                default:
                    m = logUniform(0.01, 3000);
                    break;
            }
        }
        if (massStyle == 1 && mass[0] == 0) {
            mass[0] = 1;  // some mass in all
        }

        // Faces, and enough mass at each wind-blown corner for its faces.
        std::vector<int> faces(static_cast<size_t>(3 * numFaces));
        std::vector<int> corners(static_cast<size_t>(n), 0);
        for (int& c : faces) {
            c = below(n);
            ++corners[static_cast<size_t>(c)];
        }
        if (windBlown) {
            for (int i = 0; i < n; ++i) {
                const double least = corners[static_cast<size_t>(i)] * WIND_MASS_PER_FACE * (1 + 1e-6);
                double& m = mass[static_cast<size_t>(i)];
                if (m < least) {
                    m = chance(0.5) ? least : least * logUniform(1, 100);
                }
            }
        }

        double radius = logUniform(0.1, RADIUS_LIMIT);
        if (chance(boundShare_)) {
            radius = atMost(RADIUS_LIMIT);
        } else if (chance(0.2)) {
            radius = -logUniform(1, FLT_MAX);
        }
        const int flags = (windBlown ? 1 : 0) | (below(2) << 1);
        std::string text = std::to_string(n) + " " + std::to_string(numSprings) + " " + std::to_string(numFaces) + " " +
                           number(radius) + " " + std::to_string(flags) + " " + std::to_string(below(2000) - 1000) +
                           "\n";
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(3 * i);
            text += number(coords[k]) + " " + number(coords[k + 1]) + " " + number(coords[k + 2]) + " " +
                    number(mass[static_cast<size_t>(i)]) + "\n";
        }
        for (int i = 0; i < numSprings; ++i) {
            int a = below(n);
            int b = below(n);
            if (mass[static_cast<size_t>(a)] + mass[static_cast<size_t>(b)] <= 0) {
                a = 0;  // the first point has mass
            }
            double stiffness = 0;
            switch (below(5)) {
                case 0:
                    break;
                case 1:
                    stiffness = uniform(0, 1);
                    break;
                case 2:
                    stiffness = 1;
                    break;
                case 3:
                    stiffness = logUniform(1, FLT_MAX);
                    break;
                default:
                    stiffness = atMost(FLT_MAX);
                    break;
            }
            text += std::to_string(a) + " " + std::to_string(b) + " " + number(stiffness) + "\n";
        }
        for (int i = 0; i < numFaces; ++i) {
            const size_t k = static_cast<size_t>(3 * i);
            text += std::to_string(faces[k]) + " " + std::to_string(faces[k + 1]) + " " + std::to_string(faces[k + 2]) +
                    "\n";
        }
        return text;
    }

    double uniform(double low, double high) { return low + (high - low) * static_cast<double>(rng_() >> 11) * 0x1p-53; }
    int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uniform(0, 1) < p; }
    double sign() { return chance(0.5) ? 1.0 : -1.0; }
    double logUniform(double low, double high) { return std::exp(uniform(std::log(low), std::log(high))); }

private:
    // A value of either sign up to the bound: often at it, often anywhere
    // up to it on a log scale, otherwise an ordinary value.
    double upTo(double bound, double ordinary) {
        if (chance(boundShare_)) {
            return sign() * atMost(bound);
        }
        if (chance(0.5)) {
            return sign() * logUniform(1e-6, bound);
        }
        return sign() * uniform(0, ordinary);
    }

    std::mt19937_64 rng_;
    double boundShare_;  // how often a value is put at its bound
};

class FiniteRunTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // What other tests left in the slots is theirs.
        resetSimulation();
        dir = scratchDir();
    }
    void TearDown() override { freeBodies(); }

    // The loader allocates a slot's arrays and never frees them; these are
    // ours.
    static void freeBodies() {
        for (Entity& e : entityTable) {
            delete[] e.points;
            delete[] e.springs;
            delete[] e.faces;
        }
        resetSimulation();
    }

    // Loads a world file that must be taken.
    void loadWorldText(const std::string& text, std::string& texts) {
        const std::string path = dir + "/world.dat";
        writeText(path, text);
        texts += "world.dat:\n" + text;
        const LoadResult result = loadWorld(path.c_str());
        EXPECT_TRUE(result.ok) << result.message << "\n" << texts;
    }

    // Loads a body file that must be taken, and moves it by the offset.
    void loadBody(int16_t slot, const std::string& path, const float offset[3], std::string& texts) {
        texts += "slot " + std::to_string(slot) + ", " + path + ":\n" + fileText(path);
        StdoutCapture listing;
        const LoadResult result = loadEntity(slot, path.c_str());
        listing.take();
        EXPECT_TRUE(result.ok) << result.message << "\n" << texts;
        translateEntity(slot, offset[0], offset[1], offset[2]);
    }

    // One generated scene: the world and one to four bodies, some of them
    // the demo's own placed somewhere in it.  Returns the files' texts.
    std::string loadScene(SceneGenerator& gen) {
        std::string texts;
        loadWorldText(gen.world(), texts);
        const int bodies = 1 + gen.below(4);
        for (int b = 0; b < bodies; ++b) {
            int16_t slot = static_cast<int16_t>(gen.below(MAX_ENTITIES));
            while (entityTable[slot].numPoints > 0) {
                slot = static_cast<int16_t>((slot + 1) % MAX_ENTITIES);
            }
            const int kind = gen.below(6);
            std::string path = dir + "/body" + std::to_string(b) + ".ent";
            float offset[3] = {0.0f, 0.0f, 0.0f};
            if (kind < 2) {
                path = kind == 0 ? CUBE_FILE : FLAG_FILE;
                for (float& c : offset) {
                    c = static_cast<float>(gen.uniform(-300, 300));
                }
            } else {
                writeText(path, gen.body());
            }
            loadBody(slot, path, offset, texts);
        }
        return texts;
    }

    // Runs the loaded scene for FRAMES frames as demoFrame does, without the
    // camera and the picture: the mouse's push on slot 0 (from gen), the
    // gust, then each body's step and its collisions.
    void run(SceneGenerator& gen, const std::string& texts) {
        // A body pulled apart by its own springs grows by a steady factor
        // every frame, through any bound; one that drifts moves by a few
        // KICK_LIMITs a pass at most, less than 1e9 over the run.  So a
        // coordinate across the floor may end 1e12 out, or eight times as
        // far out as the scene reached at the start (a body pressed flat by
        // floor and ceiling spreads to about twice its size), no further.
        double reach = 0;
        for (int16_t slot = 0; slot < MAX_ENTITIES; ++slot) {
            for (const MassPoint& p : activePoints(slot)) {
                reach = std::fmax(reach, std::fmax(std::fabs(static_cast<double>(p.x)),
                                                   std::fabs(static_cast<double>(p.y))));
            }
        }
        reach = std::fmax(8 * reach, 1e12);

        seedRandom(static_cast<uint32_t>(gen.below(65536)));
        for (int frame = 0; frame < FRAMES; ++frame) {
            if (gen.chance(0.02)) {
                pushEntity(0, static_cast<float>((gen.below(65536) - 32768) * PUSH_SCALE),
                           static_cast<float>((gen.below(65536) - 32768) * PUSH_SCALE), 0.0f);
            }
            randomGust();
            stepBodies();
            for (int16_t slot = 0; slot < MAX_ENTITIES; ++slot) {
                const std::span<MassPoint> points = activePoints(slot);
                for (size_t k = 0; k < points.size(); ++k) {
                    const MassPoint& p = points[k];
                    ASSERT_TRUE(sound(p, reach))
                        << "frame " << frame << ", slot " << slot << ", point " << k << " at (" << p.x << ", " << p.y
                        << ", " << p.z << ") moving (" << p.vx << ", " << p.vy << ", " << p.vz << ")\n"
                        << texts;
                }
            }
        }
    }

    // What stays true of a point through a sound run: finite, and no
    // further out across the floor than reach.
    static bool sound(const MassPoint& p, double reach) {
        const float values[] = {p.x, p.y, p.z, p.vx, p.vy, p.vz};
        for (const float v : values) {
            if (!std::isfinite(v)) {
                return false;
            }
        }
        return std::fabs(static_cast<double>(p.x)) <= reach && std::fabs(static_cast<double>(p.y)) <= reach;
    }

    std::string dir;
};

TEST_F(FiniteRunTest, GeneratedScenesStayFinite) {
    const int cases = caseCount();
    for (int c = 0; c < cases; ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        freeBodies();
        // Case 0 puts every value it can at its bound at once.
        SceneGenerator gen(0x5eed0000u + static_cast<uint64_t>(c), c == 0 ? 1.0 : 0.3);
        const std::string texts = loadScene(gen);
        if (HasFailure()) {
            return;
        }
        run(gen, texts);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The demo's scene, its bodies where the demo puts them, in the demo's world
// with some of its values at their bounds.
enum class At { SHIPPED, LOW, HIGH };

struct BoundCase {
    const char* name;
    float floorZ;
    float ceilingZ;
    At gravity;
    At restitution;
    At friction;
    At wind;  // along the demo's direction (1, 0.6, 0), either way
};

std::string boundWorld(const BoundCase& c) {
    World bounds{};
    bounds.floorZ = c.floorZ;
    bounds.ceilingZ = c.ceilingZ;
    const auto pick = [](At at, double shipped, double low, double high) {
        return at == At::SHIPPED ? shipped : (at == At::LOW ? low : high);
    };
    const double gravity = atMost(gravityLimit(bounds));
    const double restitution = atMost(restitutionLimit(bounds));
    const double wind = (WIND_PUSH_LIMIT / 1.36 - GUST_LIMIT) * (1 - 1e-6);
    return number(pick(c.gravity, -0.03, -gravity, gravity)) + " " +
           number(pick(c.restitution, 0.5, -restitution, restitution)) + " " +
           number(pick(c.friction, 0.6, FRICTION_MIN, atMost(FRICTION_MAX))) + "\n" + number(c.floorZ) + " " +
           number(c.ceilingZ) + "\n" + number(pick(c.wind, 0.01, -wind, wind)) + " 1 0.6 0\n";
}

class FiniteRunDemoScene : public FiniteRunTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(FiniteRunDemoScene, StaysFinite) {
    // Where demoStartup puts the cube and the flag.
    const float cubeStart[3] = {0.0f, 256.0f, 50.0f};
    const float flagStart[3] = {-100.0f, 256.0f, -55.0f};
    std::string texts;
    loadWorldText(boundWorld(GetParam()), texts);
    loadBody(0, CUBE_FILE, cubeStart, texts);
    loadBody(1, FLAG_FILE, flagStart, texts);
    ASSERT_FALSE(HasFailure());
    SceneGenerator gen(0x5eedu, 0.0);
    run(gen, texts);
}

constexpr At S = At::SHIPPED;
constexpr At L = At::LOW;
constexpr At H = At::HIGH;

INSTANTIATE_TEST_SUITE_P(
    Bounds, FiniteRunDemoScene,
    ::testing::Values(BoundCase{"FrictionAtItsTop", -55, 300, S, S, H, S},
                      BoundCase{"FrictionAtItsBottom", -55, 300, S, S, L, S},
                      BoundCase{"FrictionAtItsBottomOnTheFloorAlone", 300, -55, S, S, L, S},
                      BoundCase{"GravityDownHeldByFloorAndCeiling", -55, 300, L, S, S, S},
                      BoundCase{"GravityUpHeldByFloorAndCeiling", -55, 300, H, S, S, S},
                      BoundCase{"RestitutionHeldByFloorAndCeiling", -55, 300, S, H, S, S},
                      BoundCase{"NegativeRestitutionHeldByFloorAndCeiling", -55, 300, S, L, S, S},
                      BoundCase{"RestitutionWithTheCeilingBelowTheFloor", 300, -55, S, H, S, S},
                      BoundCase{"GravityDownInAHighBand", -55, 1e6, L, S, S, S},
                      BoundCase{"RestitutionInAHighBand", -55, 1e6, S, H, S, S},
                      BoundCase{"WindAtItsLimit", -55, 300, S, S, S, H},
                      BoundCase{"EverythingAtItsTop", -55, 300, H, H, H, H},
                      BoundCase{"EverythingAtItsTopInAHighBand", -55, 1e6, H, H, H, H}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
