/*
 * Checks how loadEntity and loadWorld turn text files into entityTable slots and WorldParams, and
 * how they turn bad input away. A test writes text to a scratch directory, loads it by path, then
 * looks at the globals, the printed listing or the LoadResult message. Those globals outlive a
 * test, so the fixture resets the simulation before and after each one. Refused texts are rows of
 * a parameter table run by a single test body. Names that are not regular files are loaded in a
 * child process, because opening one may block.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/body_file.h"
#include "sim/entity.h"
#include "sim/test_bodies.h"
#include "sim/world.h"
#include "support/machine.h"

namespace {


class BodyFileTest : public MachineTest {
protected:
    // The base fixture is set up first, and the reset then gives the test a simulation that no
    // earlier test has written to.
    void SetUp() override {
        MachineTest::SetUp();
        resetSimulation();
        dir = scratchDir();
    }
    void TearDown() override { resetSimulation(); }

    // Writes text under the scratch directory and returns the full path. Refusal messages repeat
    // that path, so tests compare against the returned string and not the bare name.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        writeText(path, text);
        return path;
    }

    // Loads a body that must be taken and returns what was printed.
    std::string load(int16_t slot, const std::string& path) {
        // The capture has to exist before loadEntity runs, since the listing is printed during the
        // load. The expectation is not fatal: after a refusal the test is marked failed, with the
        // loader's message, and still gets the text printed so far.
        StdoutCapture out;
        const LoadResult result = loadEntity(slot, path.c_str());
        EXPECT_TRUE(result.ok) << result.message;
        return out.take();
    }

    // Loads a world file that must be taken.
    static void world(const std::string& path) { EXPECT_TRUE(loadWorld(path.c_str()).ok); }

    std::string dir;
};

// The header gives points, springs, faces, radius, flags and a spare value. Each point row is x,
// y, z and mass; each spring row is two point indices and a stiffness. Rest length is not in the
// file: between (0, 0, 0) and (3, 4, 0) it comes to sqrt(9 + 16) = 5, the same number as the
// radius here.
const char* const TWO_POINTS =
    "2 1 0 5.0 0 0\n"
    "0 0 0 1\n"
    "3 4 0 1\n"
    "0 1 0.5\n";

// The listing has a row for each point without its mass, then a row for each spring with its ends,
// rest length and stiffness. Every row starts with a newline, so the text does not end in one.
TEST_F(BodyFileTest, LoadsTheBodyAndPrintsItsListing) {
    const std::string listing = load(4, file("two.ent", TWO_POINTS));
    EXPECT_EQ(listing,
              "\n0: 0.000000, 0.000000, 0.000000"
              "\n1: 3.000000, 4.000000, 0.000000"
              "\n0: 0, 1, 5.000000, 0.500000");
    const Entity& e = entityTable[4];
    EXPECT_EQ(e.numPoints, 2);
    EXPECT_EQ(e.numSprings, 1);
    EXPECT_EQ(e.numFaces, 0);
    EXPECT_EQ(e.radius, 5.0f);
    EXPECT_EQ(e.springs[0].restLength, 5.0f);
    EXPECT_EQ(e.springs[0].stiffness, 0.5f);
    // The sum of the point masses, 1 + 1.
    EXPECT_EQ(e.totalMass, 2.0f);
    EXPECT_EQ(e.points[1].vx, 0.0f);
    // The points' mean x is 1.5, so the 0 shows that loading does not work out the centroid.
    EXPECT_EQ(e.centroidX, 0.0f);
}

TEST_F(BodyFileTest, LayoutDoesNotMatter) {
    load(0, file("lines.ent", TWO_POINTS));
    const std::string oneLine = "2 1 0 5.0 0 0 0 0 0 1 3 4 0 1 0 1 0.5";
    load(1, file("joined.ent", oneLine));
    // The breaks fall inside records: the last header value starts the line "0 0 0 0", whose other
    // three numbers are point 0's coordinates. Values are therefore matched by count and not by
    // line, and tabs, blank lines and a carriage return all count as space.
    load(2, file("split.ent", "2\n1\t0\r\n5.0 0\n\n0 0 0 0\n1 3 4\n0 1 0 1\n0.5"));
    for (int16_t slot : {1, 2}) {
        const Entity& e = entityTable[slot];
        // A fatal check, so a body with the wrong number of points never reaches the indexing
        // below.
        ASSERT_EQ(e.numPoints, 2) << slot;
        EXPECT_EQ(e.points[1].x, 3.0f);
        EXPECT_EQ(e.points[1].y, 4.0f);
        EXPECT_EQ(e.springs[0].restLength, 5.0f);
        EXPECT_EQ(e.springs[0].stiffness, 0.5f);
    }
}

// The face row "2 0 1" keeps its order, with no sorting of the corners. The radius accepts
// exponent form, 2.5e1 being 25, and the spare value is stored with its sign.
TEST_F(BodyFileTest, FacesFlagsAndTheSpareValue) {
    load(0, file("face.ent", "3 0 1 2.5e1 1 -999\n0 0 0 1\n1 0 0 1\n0 0 1 1\n2 0 1\n"));
    const Entity& e = entityTable[0];
    EXPECT_EQ(e.flags, 1);
    EXPECT_EQ(e.spare, -999);
    EXPECT_EQ(e.radius, 25.0f);
    ASSERT_EQ(e.numFaces, 1);
    EXPECT_EQ(e.faces[0].p0, 2);
    EXPECT_EQ(e.faces[0].p1, 0);
    EXPECT_EQ(e.faces[0].p2, 1);
}

TEST_F(BodyFileTest, RestLengthIsMeasuredInTheBodysOwnFrame) {
    load(0, file("two.ent", TWO_POINTS));
    // A rest length taken from the origin or from world coordinates would change with this move;
    // the distance between the two ends does not.
    translateEntity(0, 100.0f, 256.0f, -55.0f);
    EXPECT_EQ(entityTable[0].springs[0].restLength, 5.0f);
}

TEST_F(BodyFileTest, NotANumberStopsTheFileQuietly) {
    // The reader stops in front of "x": point 1's y and z, and the spring,
    // keep their zeros, and no later read reaches the end of the file.
    const std::string listing = load(0, file("bad.ent", "2 1 0 5 0 0\n0 0 0 1\n3 x 0 1\n0 1 0.5\n"));
    EXPECT_EQ(listing,
              "\n0: 0.000000, 0.000000, 0.000000"
              "\n1: 3.000000, 0.000000, 0.000000"
              "\n0: 0, 0, 0.000000, 0.000000");
    const Entity& e = entityTable[0];
    EXPECT_EQ(e.points[1].mass, 0.0f);
    // Only point 0 adds mass, as point 1's mass was never read. The unread spring has both ends at
    // point 0, whose mass of 1 keeps it from being refused as massless.
    EXPECT_EQ(e.totalMass, 1.0f);
}

TEST_F(BodyFileTest, ForeignNumberFormsAreNotNumbers) {
    // Only sign, digits, point and exponent make a real: not "inf", "nan"
    // or hexadecimal, and "1e" is not a whole one.
    for (const char* value : {"inf", "nan", "0x10", "1e"}) {
        // The odd text stands where point 1's y belongs, with 7 as z and 1 as mass after it. If
        // "0x10" were taken as hexadecimal, y would be 16 and z would be 7. Point 0 has mass 1, so
        // the body is still accepted when point 1 ends up with none.
        const std::string text = std::string("2 0 0 1 0 0\n0 0 0 1\n2 ") + value + " 7 1\n";
        load(0, file("odd.ent", text));
        const MassPoint& p = entityTable[0].points[1];
        EXPECT_EQ(p.x, 2.0f) << value;
        EXPECT_EQ(p.z, 0.0f) << value;  // the read stopped before 7
        EXPECT_EQ(p.mass, 0.0f) << value;
        EXPECT_TRUE(p.y == 0.0f || p.y == 1.0f) << value;  // "1e" stores nothing, "0x10" its 0
    }
}

TEST_F(BodyFileTest, SixteenBitCountsAndExponents) {
    // 65537 is 65536 + 1, so 16 bits keep 1. The point row covers a signed exponent, a missing
    // leading digit, a missing trailing digit and a capital E.
    load(0, file("exp.ent", "1 0 0 1 65537 0\n-1.5e2 .25 7. 1E+0\n"));
    const Entity& e = entityTable[0];
    EXPECT_EQ(e.flags, 1);  // the low 16 bits of 65537
    EXPECT_EQ(e.points[0].x, -150.0f);
    EXPECT_EQ(e.points[0].y, 0.25f);
    EXPECT_EQ(e.points[0].z, 7.0f);
    EXPECT_EQ(e.points[0].mass, 1.0f);
}

// An end of file before the header is accepted and prints nothing, whereas an end before a row the
// header promised is refused with "Error reading file". The check for zero total mass does not
// refuse this body either.
TEST_F(BodyFileTest, EmptyFileLeavesTheSlotInactive) {
    EXPECT_EQ(load(0, file("empty.ent", "")), "");
    EXPECT_EQ(entityTable[0].numPoints, 0);
    EXPECT_EQ(entityTable[0].totalMass, 0.0f);
}

TEST_F(BodyFileTest, ValueMissingPartWayIsNotReported) {
    // The last point ends after its x; its other values stay 0.  A read
    // that ends part way is not the end of file.
    const std::string listing = load(0, file("short.ent", "2 0 0 1 0 0\n1 1 1 1\n5"));
    EXPECT_EQ(listing, "\n0: 1.000000, 1.000000, 1.000000\n1: 5.000000, 0.000000, 0.000000");
}

// Reals as long as the reader takes (256 characters: "0.", 253 zeros, a
// 5) and one character longer, whichever character is the one too many.
const std::string LONGEST_REAL = "0." + std::string(253, '0') + "5";
// 257 characters. The parameter table keeps bare pointers into the texts built from these strings,
// so those texts must live as long as the tests do; a temporary string in the table would leave a
// dangling pointer.
const std::string REAL_TOO_LONG = LONGEST_REAL + "1";
// 2 + 255 = 257 characters, yet the exponent is zero and the value is plainly 1. Only the length
// can cause the refusal.
const std::string EXPONENT_TOO_LONG = "1e" + std::string(255, '0');
// The sign counts towards the limit: 1 + 256 = 257 characters for a value of zero.
const std::string SIGN_AND_ZEROS_TOO_LONG = "-" + std::string(256, '0');
const std::string BODY_WITH_LONG_X = "1 0 0 1 0 0\n" + REAL_TOO_LONG + " 0 0 1\n";
const std::string BODY_WITH_LONG_EXPONENT = "1 0 0 1 0 0\n0 " + EXPONENT_TOO_LONG + " 0 1\n";
const std::string BODY_WITH_LONG_RADIUS = "1 0 0 " + SIGN_AND_ZEROS_TOO_LONG + " 0 0\n0 0 0 1\n";
// The long number is the second value of the second read, so the first read has already succeeded
// when the refusal comes. The caller's world must still be unchanged.
const std::string WORLD_WITH_LONG_CEILING = "-0.03 0.5 0.6\n-55 " + REAL_TOO_LONG + "\n0.01 1 0.6 0\n";

TEST_F(BodyFileTest, ARealOfTheLongestTextIsRead) {
    // Both reals have exactly 256 characters. The first, 5e-254, is too small for a float and
    // becomes 0, not an error. The second is 1 + 250 + 5 characters and means 1e250 times 1e-250:
    // its digits alone overflow a float, so it gives 1 only if the exponent is applied before
    // narrowing.
    load(0, file("long.ent", "1 0 0 1 0 0\n" + LONGEST_REAL + " 1" + std::string(250, '0') + "e-250 0 1\n"));
    EXPECT_EQ(entityTable[0].points[0].x, 0.0f);
    EXPECT_EQ(entityTable[0].points[0].y, 1.0f);
}

// The fatal exits: display shutdown first, then the message, status 0.
enum class Loader { BODY, WORLD };

struct FatalCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* message;  // after "Bailing! "; the file name is prefixed where the message names it
    // True expects "<path>: " before the message. The "Error reading file" rows set it to false,
    // because that message comes without a path.
    bool namesFile;
    Loader loader = Loader::BODY;
};

class BodyFileFatal : public BodyFileTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(BodyFileFatal, IsTurnedAwayWithAMessage) {
    const FatalCase& c = GetParam();
    // The world a refused world file must leave alone.
    const World before{-0.03f, 0.5f, 0.6f, -55.0f, 300.0f, 0.01f, 1.0f, 0.6f, 0.0f};
    // Filled with known non-zero values, so that a loader storing some values before it refuses
    // the file shows up in the byte comparison at the end.
    WorldParams = before;
    const std::string path = file(c.loader == Loader::BODY ? "body.ent" : "world.dat", c.text);
    StdoutCapture listing;
    const LoadResult result = c.loader == Loader::BODY ? loadEntity(0, path.c_str()) : loadWorld(path.c_str());
    // Whatever the loader printed before refusing is dropped; only the result and the globals are
    // judged.
    listing.take();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(std::string(result.message), (c.namesFile ? path + ": " : "") + c.message);
    // Nothing steps, draws or dumps a body turned away, and nothing runs in
    // a world turned away.
    EXPECT_EQ(entityTable[0].numPoints, 0);
    EXPECT_EQ(std::memcmp(&WorldParams, &before, sizeof before), 0);
}

// The shipped world's lines, for world cases that change one value.
#define WORLD_BOUNCE "-0.03 0.5 0.6\n"
// Floor and ceiling, 355 apart. Rows testing a high band replace this line with "-55 20000", which
// gives the 20055 quoted in their messages.
#define WORLD_LIMITS "-55 300\n"
// Strength, then direction. The direction's length is sqrt(1 + 0.36) = 1.16619, the figure in the
// message of the case that only raises the strength.
#define WORLD_WIND "0.01 1 0.6 0\n"

// Each row is meant to trip one check, so its other values must stay acceptable. Indices count
// from 0: with two points, a spring naming point 2 is "outside 0-1". Finite inputs can still fail
// together, as two masses of 3e38 add up to more than a float holds. Wind limits depend on
// sharing: point 0 with mass 0.005 lies on both faces, and the refusal names face 1 and counts 2
// faces. The limits on gravity and restitution narrow when floor and ceiling are far apart, and
// restitution has another when the ceiling is below the floor.
INSTANTIATE_TEST_SUITE_P(
    Faults, BodyFileFatal,
    ::testing::Values(
        FatalCase{"EndBeforePoint", "2 0 0 1 0 0\n0 0 0 1\n", "Error reading file", false},
        FatalCase{"EndBeforeSpring", "2 2 0 1 0 0\n0 0 0 1 1 0 0 1\n0 1 1\n", "Error reading file", false},
        FatalCase{"EndBeforeStiffness", "2 1 0 1 0 0\n0 0 0 1 1 0 0 1\n0 1\n", "Error reading file", false},
        FatalCase{"EndBeforeFace", "3 0 1 1 1 0\n0 0 0 1 1 0 0 1 0 1 0 1\n", "Error reading file", false},
        FatalCase{"NegativePoints", "-2 0 0 1 0 0\n", "header: negative point count -2", true},
        FatalCase{"NegativeSprings", "1 -1 0 1 0 0\n", "header: negative spring count -1", true},
        FatalCase{"NegativeFaces", "1 0 -7 1 0 0\n", "header: negative face count -7", true},
        FatalCase{"SpringIndexHigh", "2 1 0 1 0 0\n0 0 0 1 1 0 0 1\n0 2 1\n", "spring 0: point 2 outside 0-1", true},
        FatalCase{"SpringIndexNegative", "2 2 0 1 0 0\n0 0 0 1 1 0 0 1\n0 1 1\n-1 1 1\n",
                  "spring 1: point -1 outside 0-1", true},
        FatalCase{"SpringWithoutPoints", "0 1 0 1 0 0\n0 0 1\n", "spring 0: point 0, but the body has no points", true},
        FatalCase{"MasslessSpring", "3 2 0 1 0 0\n0 0 0 1 1 0 0 0 2 0 0 0\n0 1 1\n1 2 1\n",
                  "spring 1: points 1 and 2 have no mass between them", true},
        FatalCase{"FaceIndex", "3 0 1 1 0 0\n0 0 0 1 1 0 0 1 0 1 0 1\n0 1 3\n", "face 0: point 3 outside 0-2", true},
        FatalCase{"MasslessWindCorner", "3 0 1 1 1 0\n0 0 0 1 1 0 0 0 0 1 0 1\n0 1 2\n",
                  "face 0: point 1 has no mass for the wind to push", true},
        FatalCase{"NoTotalMass", "2 0 0 1 0 0\n0 0 0 0 1 0 0 0\n", "the body has no total mass", true},
        FatalCase{"HugeValue", "1 0 0 1 0 0\n1e39 0 0 1\n", "point 0: value out of range", true},
        // What the simulation could not keep finite.
        FatalCase{"NegativeMass", "2 1 0 1 0 0\n0 0 0 2\n1 0 0 -1\n0 1 1\n", "point 1: negative mass", true},
        FatalCase{"NegativeStiffness", "2 1 0 1 0 0\n0 0 0 1 1 0 0 1\n0 1 -1\n", "spring 0: negative stiffness", true},
        FatalCase{"RadiusAboveTheLimit", "1 0 0 6154 0 0\n0 0 0 1\n", "header: radius out of range", true},
        FatalCase{"CoordinateBeyondTheLimit", "1 0 0 1 0 0\n0 0 -1.4e36 1\n", "point 0: value out of range", true},
        FatalCase{"WindBlownCoordinateBeyondItsLimit", "3 0 1 1 1 0\n0 0 0 1 1.2e18 0 0 1 0 1 0 1\n0 1 2\n",
                  "point 1: value out of range", true},
        FatalCase{"TotalMassNotFinite", "2 0 0 1 0 0\n0 0 0 3e38 1 0 0 3e38\n", "the body's total mass is out of range",
                  true},
        FatalCase{"TotalMassTooSmall", "2 0 0 1 0 0\n0 0 0 5e-36 1 0 0 5e-36\n", "the body's total mass is out of range",
                  true},
        FatalCase{"WindCornerTooLight", "3 0 1 1 1 0\n0 0 0 1 1 0 0 1e-40 0 1 0 1\n0 1 2\n",
                  "face 0: point 1 has too little mass for the wind on 1 face", true},
        FatalCase{"WindCornerTooLightForItsFaces", "4 0 2 1 1 0\n0 0 0 0.005 1 0 0 1 0 1 0 1 0 0 1 1\n0 1 2\n0 2 3\n",
                  "face 1: point 0 has too little mass for the wind on 2 faces", true},
        FatalCase{"RealLongerThanAnyFloatNeeds", BODY_WITH_LONG_X.c_str(), "a number longer than 256 characters",
                  true},
        FatalCase{"ExponentLongerThanAnyFloatNeeds", BODY_WITH_LONG_EXPONENT.c_str(),
                  "a number longer than 256 characters", true},
        FatalCase{"HeaderRealLongerThanAnyFloatNeeds", BODY_WITH_LONG_RADIUS.c_str(),
                  "a number longer than 256 characters", true},
        FatalCase{"WorldRealLongerThanAnyFloatNeeds", WORLD_WITH_LONG_CEILING.c_str(),
                  "a number longer than 256 characters", true, Loader::WORLD},
        FatalCase{"GravityNotFinite", "1e39 0.5 0.6\n" WORLD_LIMITS WORLD_WIND, "gravity: not a finite value", true,
                  Loader::WORLD},
        FatalCase{"WindDirectionNotFinite", WORLD_BOUNCE WORLD_LIMITS "0.01 1 -1e39 0\n",
                  "wind direction: not a finite value", true, Loader::WORLD},
        FatalCase{"GravityBeyondWhatFloatsCarry", "3e33 0.5 0.6\n" WORLD_LIMITS WORLD_WIND,
                  "gravity: 3e+33 outside -2.59615e+33 to 2.59615e+33", true, Loader::WORLD},
        FatalCase{"GravityBeyondTheLimitOfAHighBand", "-10001 0.5 0.6\n-55 20000\n" WORLD_WIND,
                  "gravity: -10001 outside -10000 to 10000 with floor and ceiling 20055 apart", true, Loader::WORLD},
        FatalCase{"FrictionAboveTheLimit", "-0.03 0.5 1e30\n" WORLD_LIMITS WORLD_WIND,
                  "floor friction: 1e+30 outside -1 to 100", true, Loader::WORLD},
        FatalCase{"FrictionBelowMinusOne", "-0.03 0.5 -1.5\n" WORLD_LIMITS WORLD_WIND,
                  "floor friction: -1.5 outside -1 to 100", true, Loader::WORLD},
        FatalCase{"RestitutionBeyondWhatFloatsCarry", "-0.03 1e38 0.6\n" WORLD_LIMITS WORLD_WIND,
                  "restitution: 1e+38 outside -2.59615e+31 to 2.59615e+31", true, Loader::WORLD},
        FatalCase{"RestitutionBeyondTheLimitOfAHighBand", "-0.03 -101 0.6\n-55 20000\n" WORLD_WIND,
                  "restitution: -101 outside -100 to 100 with floor and ceiling 20055 apart", true, Loader::WORLD},
        FatalCase{"RestitutionMetTwiceAPass", "-0.03 1e16 0.6\n300 -55\n" WORLD_WIND,
                  "restitution: 1e+16 outside -5.09524e+15 to 5.09524e+15 with the ceiling below the floor", true,
                  Loader::WORLD},
        FatalCase{"WindTooStrong", WORLD_BOUNCE WORLD_LIMITS "1e30 1 0.6 0\n",
                  "wind strength: 1e+30 too strong for a direction of length 1.16619", true, Loader::WORLD},
        FatalCase{"GustsAlongALongDirection", WORLD_BOUNCE WORLD_LIMITS "0 300 0 0\n",
                  "wind strength: 0 too strong for a direction of length 300", true, Loader::WORLD}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

#undef WORLD_BOUNCE
#undef WORLD_LIMITS
#undef WORLD_WIND

// The same body as the MasslessWindCorner case except for the flags value, 0 instead of 1. The
// corner's mass matters only when that flag lets the wind push the faces.
TEST_F(BodyFileTest, MasslessCornerIsFineWithoutWind) {
    load(0, file("calm.ent", "3 0 1 1 0 0\n0 0 0 1 1 0 0 0 0 1 0 1\n0 1 2\n"));
    EXPECT_EQ(entityTable[0].numFaces, 1);
}

// A missing file gives "couldn't open" with the path last, and not the "<path>: " prefix used for
// faults in the content.
TEST_F(BodyFileTest, MissingFilesNameTheFile) {
    const std::string body = dir + "/nothere.ent";
    const LoadResult bodyResult = loadEntity(0, body.c_str());
    EXPECT_FALSE(bodyResult.ok);
    EXPECT_EQ(std::string(bodyResult.message), "couldn't open " + body);
    const std::string world = dir + "/nothere.dat";
    const LoadResult worldResult = loadWorld(world.c_str());
    EXPECT_FALSE(worldResult.ok);
    EXPECT_EQ(std::string(worldResult.message), "couldn't open " + world);
}

// The reads take three, two and four values: gravity, restitution and friction; floor and ceiling;
// wind strength and direction.
TEST_F(BodyFileTest, WorldFileInThreeReads) {
    world(file("world.dat", "-0.03 0.5 0.9\n-55 300\n0.01 1 0.6 0\n").c_str());
    const World& w = WorldParams;
    EXPECT_EQ(w.gravity, -0.03f);
    EXPECT_EQ(w.restitution, 0.5f);
    EXPECT_EQ(w.floorFriction, 0.9f);
    EXPECT_EQ(w.floorZ, -55.0f);
    EXPECT_EQ(w.ceilingZ, 300.0f);
    EXPECT_EQ(w.windStrength, 0.01f);
    EXPECT_EQ(w.windDirX, 1.0f);
    EXPECT_EQ(w.windDirY, 0.6f);
    EXPECT_EQ(w.windDirZ, 0.0f);
}

// The file may end after a complete read. The load still succeeds and the values of the later
// reads are 0.
TEST_F(BodyFileTest, WorldFileWithOnlyItsFirstLine) {
    world(file("world.dat", "-0.5 0.25 0.75\n").c_str());
    EXPECT_EQ(WorldParams.gravity, -0.5f);
    EXPECT_EQ(WorldParams.floorFriction, 0.75f);
    EXPECT_EQ(WorldParams.floorZ, 0.0f);
    EXPECT_EQ(WorldParams.ceilingZ, 0.0f);
    EXPECT_EQ(WorldParams.windStrength, 0.0f);
    EXPECT_EQ(WorldParams.windDirX, 0.0f);
}

TEST_F(BodyFileTest, WorldFileBadValueStopsTheRestOfItsRead) {
    // "x" ends the second read; the third read meets it again.
    world(file("world.dat", "1 2 3\n4 x\n6 7 8 9\n").c_str());
    // The 4 was stored before the read stopped, and the load still counts as a success. Wind
    // strength stays 0 and does not become 6, because "x" is never skipped.
    EXPECT_EQ(WorldParams.floorZ, 4.0f);
    EXPECT_EQ(WorldParams.ceilingZ, 0.0f);
    EXPECT_EQ(WorldParams.windStrength, 0.0f);
}

// Names that are not regular files, as a body file and as the world file:
// refused by name, the world left as it was.  Each load runs in a child
// that an alarm ends after 10 s, so a loader that opens a FIFO (and waits
// for a writer) fails the case instead of hanging the suite.
struct NotAFile {
    const char* name;
    std::string (*make)(const std::string& dir);  // the path, or "" when this system has none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in NotAFile's namespace.
// Without it, a parameter would be printed as raw bytes, pointer values included.
void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

std::string makeFifo(const std::string& dir) {
    const std::string path = dir + "/fifo";
    // Any failure gives "", which the tests turn into a skip. That includes a name that already
    // exists, so the directory must not hold a "fifo" yet.
    return mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// NotAFile. The devices are checked for read access first, so a system without them skips the
// case.
const NotAFile NOT_A_FILE[] = {
    {"Fifo", makeFifo},
    {"Directory",
     [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/adir");
         return dir + "/adir";
     }},
    {"EmptyDevice", [](const std::string&) { return std::string(access("/dev/null", R_OK) == 0 ? "/dev/null" : ""); }},
    {"EndlessDevice", [](const std::string&) { return std::string(access("/dev/zero", R_OK) == 0 ? "/dev/zero" : ""); }},
    {"LinkToAFifo",
     [](const std::string& dir) {
         const std::string fifo = makeFifo(dir);
         // With an error code, create_symlink reports failure without throwing. If no FIFO could
         // be made, or the link failed, the case is skipped.
         std::error_code ec;
         std::filesystem::create_symlink(fifo, dir + "/link", ec);
         // Returns the link's own path, so the refusal must name the link and not the FIFO behind
         // it.
         return fifo.empty() || ec ? std::string() : dir + "/link";
     }},
};

class LoadersRefuseTest : public BodyFileTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(LoadersRefuseTest, AsABodyFile) {
    const std::string path = GetParam().make(dir);
    if (path.empty()) {
        GTEST_SKIP() << "none on this system";
    }
    // The child's memory is separate, so the result and entityTable must be checked inside it and
    // passed back as an exit code: 0 when all holds, 3 when not. If the alarm fires, the child
    // dies by a signal, which ExitedWithCode(0) does not match. The message goes to stderr only to
    // appear in a failure report, as the empty pattern accepts any output.
    EXPECT_EXIT(
        {
            alarm(10);
            const LoadResult r = loadEntity(0, path.c_str());
            std::fprintf(stderr, "[%s]", r.message);
            const bool named = std::string(r.message) == "couldn't read " + path + ": not a regular file";
            std::_Exit(!r.ok && named && entityTable[0].numPoints == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(LoadersRefuseTest, AsTheWorldFile) {
    const std::string path = GetParam().make(dir);
    if (path.empty()) {
        GTEST_SKIP() << "none on this system";
    }
    // Gravity is set to 0.25 before the load as a marker; finding it unchanged shows that the
    // refusal did not overwrite it. The marker is set in the child, so the parent's world is not
    // touched.
    EXPECT_EXIT(
        {
            alarm(10);
            WorldParams.gravity = 0.25f;
            const LoadResult r = loadWorld(path.c_str());
            std::fprintf(stderr, "[%s]", r.message);
            const bool named = std::string(r.message) == "couldn't read " + path + ": not a regular file";
            std::_Exit(!r.ok && named && WorldParams.gravity == 0.25f ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Names, LoadersRefuseTest, ::testing::ValuesIn(NOT_A_FILE),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
