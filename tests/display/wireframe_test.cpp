/*
 * Checks how points in world space become screen positions and pixels. Most tests place bodies in
 * entity slots, call renderWireframe, then read the screen position stored in each point and the
 * pixels left in backBuffer. The last three tests call plotProjectedDot, which writes to
 * pc::vga.frame directly and draws its colour from the random generator. With the camera at the
 * origin, depth 256 gives one pixel a unit around the centre (160, 100), so most expected columns
 * and rows can be worked out by eye.
 */
#include "display/wireframe.h"

#include <cmath>
#include <cstring>

#include "display/draw.h"
#include "display/graphics.h"
#include "display/camera.h"
#include "platform/devices.h"
#include "sim/entity.h"
#include "sim/test_bodies.h"
#include "support/machine.h"
#include "util/random.h"

namespace {

// The back buffer, the clip rectangle and the entity table are globals shared between tests, so
// SetUp puts each into a known state.
class WireframeTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        resetSimulation();
        if (backBuffer == nullptr) {
            allocBackBuffer();
        }
        clearBackBuffer();
        ClipRect = {0, 0, 319, 199};
    }
    void TearDown() override { resetSimulation(); }

    // The tests read results back through body.points, so the placed entity works on this storage.
    // Assigning new points therefore goes with a new placeBody call.
    void onePoint(float x, float y, float z) {
        body.points = {massPoint(x, y, z, 1)};
        placeBody(0, body);
    }
    int litPixels() const {
        int n = 0;
        for (int i = 0; i < FRAME_SIZE; ++i) {
            n += backBuffer[i] != 0;
        }
        return n;
    }

    BodyArrays body;
    CameraPosition camera = {0.0f, 0.0f, 0.0f};
};

TEST_F(WireframeTest, ProjectsThroughThePinhole) {
    struct Case {
        float cx, cy, cz;
        float x, y, z;
        int16_t column, row;
    };
    // Column is 160 + x * 256 / depth and row is 100 - z * 256 / depth, with the camera taken off
    // first. The fraction is dropped before the centre is added: -1.5 becomes -1, giving column
    // 159 and row 101.
    const Case cases[] = {
        {0, 0, 0, 0, 256, 0, 160, 100},
        {0, 0, 0, 1, 256, 1, 161, 99},
        {0, 0, 0, -0.5f, 256, 0, 160, 100},   // truncated toward zero
        {0, 0, 0, -1.5f, 256, -1.5f, 159, 101},
        {10, 0, 0, 0, 256, 0, 150, 100},     // the camera's x is subtracted
        {0, 128, 5, 0, 256, 4, 160, 102},    // depth 128: 2 pixels a unit
        {0, 0, 0, 100, 128, 0, 360, 100},    // off the screen, still projected
    };
    for (const Case& c : cases) {
        camera = {c.cx, c.cy, c.cz};
        onePoint(c.x, c.y, c.z);
        renderWireframe(camera);
        EXPECT_EQ(body.points[0].screenX, c.column) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(body.points[0].screenY, c.row) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(WireframeTest, PointsNotInFrontAreOffScreen) {
    // NAN fails every ordered comparison, so a depth check written as y <= 0 would let it through.
    for (float y : {0.0f, -10.0f, NAN}) {
        onePoint(0, y, 0);
        renderWireframe(camera);
        EXPECT_EQ(body.points[0].screenX, OFF_SCREEN) << y;
        EXPECT_EQ(body.points[0].screenY, OFF_SCREEN) << y;
    }
}

TEST_F(WireframeTest, ProjectionsBeyondSixteenBitsStayOffTheScreen) {
    // Just in front of the camera plane the projection runs far past the
    // 16-bit range; it is held at the range's end, outside every clip.
    body.points = {massPoint(50, 1e-6f, -50, 1), massPoint(0, 256, 0, 1)};
    body.springs = {Spring{0, 1, 1, 1}};
    placeBody(0, body);
    renderWireframe(camera);
    EXPECT_EQ(body.points[0].screenX, 32767);
    EXPECT_EQ(body.points[0].screenY, 32767);
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(WireframeTest, SpringsDrawOnlyWithBothEndsInside) {
    // Columns 1 and 318 on row 100 are inside; 0 and 319 are not.
    struct Case {
        float x0, x1;
        bool drawn;
    };
    // At depth 256, x = -159 lands on column 1 and 158 on column 318, while -160 and 159 land on
    // the excluded edge columns 0 and 319.
    const Case cases[] = {{-159, 158, true}, {-160, 158, false}, {-159, 159, false}};
    for (const Case& c : cases) {
        // The first case leaves a line behind, which would spoil the zero counts of the later
        // ones.
        clearBackBuffer();
        body.points = {massPoint(c.x0, 256, 0, 1), massPoint(c.x1, 256, 0, 1)};
        body.springs = {Spring{0, 1, 1, 1}};
        placeBody(0, body);
        renderWireframe(camera);
        if (c.drawn) {
            // The same pixels drawLine itself puts down, in colour 100.
            uint8_t expected[BACK_BUFFER_SIZE] = {};
            drawLine(packPoint(body.points[0].screenX, 100), packPoint(body.points[1].screenX, 100), 100, expected);
            EXPECT_EQ(std::memcmp(expected, backBuffer, FRAME_SIZE), 0);
            EXPECT_EQ(backBuffer[100 * 320 + 1], SPRING_COLOUR);
        } else {
            EXPECT_EQ(litPixels(), 0) << c.x0 << " " << c.x1;
        }
    }
}

TEST_F(WireframeTest, SpringWithAnEndBehindTheCameraIsNotDrawn) {
    body.points = {massPoint(0, 256, 0, 1), massPoint(0, -5, 0, 1), massPoint(10, 256, 10, 1)};
    // The hidden point is the second end of one spring and the first end of the other, so both
    // ends are tested.
    body.springs = {Spring{0, 1, 1, 1}, Spring{1, 2, 1, 1}};
    placeBody(0, body);
    renderWireframe(camera);
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(WireframeTest, NoSpringsNoPixelsButScreenPositions) {
    onePoint(1, 256, 1);
    renderWireframe(camera);
    EXPECT_EQ(body.points[0].screenX, 161);
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(WireframeTest, InactiveSlotsAreNotTouched) {
    onePoint(1, 256, 1);
    // 42 is a marker: projecting this point would overwrite it with 161.
    body.points[0].screenX = 42;
    entityTable[0].numPoints = 0;
    renderWireframe(camera);
    EXPECT_EQ(body.points[0].screenX, 42);
}

TEST_F(WireframeTest, SpringsOfEveryActiveSlot) {
    BodyArrays second;
    body.points = {massPoint(-10, 256, 0, 1), massPoint(10, 256, 0, 1)};
    body.springs = {Spring{0, 1, 1, 1}};
    second.points = {massPoint(0, 256, -10, 1), massPoint(0, 256, 10, 1)};
    second.springs = {Spring{0, 1, 1, 1}, Spring{0, 5, 1, 1}};  // the second is outside the points
    placeBody(0, body);
    placeBody(7, second);
    renderWireframe(camera);
    EXPECT_EQ(backBuffer[100 * 320 + 150], SPRING_COLOUR);  // horizontal line of slot 0
    EXPECT_EQ(backBuffer[95 * 320 + 160], SPRING_COLOUR);   // vertical line of slot 7
}

TEST_F(WireframeTest, ProjectedDotGoesStraightToTheScreen) {
    // 0xEE is 238, above any colour from r % 200, so an untouched pixel can't be mistaken for a
    // dot.
    std::memset(pc::vga.frame, 0xEE, sizeof pc::vga.frame);
    seedRandom(99);
    const int r = nextRandom();
    // Seeding again rewinds the generator, so the dot draws the same number as r.
    seedRandom(99);
    plotProjectedDot(camera, 0, 256, 0);
    EXPECT_EQ(pc::vga.frame[100 * 320 + 160], r % 200);
    EXPECT_EQ(backBuffer[100 * 320 + 160], 0);
    // The camera is added: (10, 0, 0) moves the dot to column 170.
    camera = {10, 0, 0};
    plotProjectedDot(camera, 0, 256, 0);
    EXPECT_LT(pc::vga.frame[100 * 320 + 170], 200);
    // Column 150 is where the dot would land if the camera were subtracted, as renderWireframe
    // does.
    EXPECT_EQ(pc::vga.frame[100 * 320 + 150], 0xEE);
}

TEST_F(WireframeTest, ProjectedDotOutsideTheClipOrAtZeroDepthPlotsNothing) {
    std::memset(pc::vga.frame, 0xEE, sizeof pc::vga.frame);
    seedRandom(5);
    plotProjectedDot(camera, -160, 256, 0);  // column 0
    plotProjectedDot(camera, 0, 0, 0);       // 0 / 0
    plotProjectedDot(camera, 5, 0, 0);       // beyond the range
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        ASSERT_EQ(pc::vga.frame[i], 0xEE) << i;
    }
    // Nothing was drawn, so the generator was not used.
    const int next = nextRandom();
    seedRandom(5);
    EXPECT_EQ(next, nextRandom());
}

TEST_F(WireframeTest, ProjectedDotNeverWritesPastTheFrame) {
    setClipRect(-100, -100, 5000, 5000);
    std::memset(pc::vga.frame, 0xEE, sizeof pc::vga.frame);
    // Offset 300 * 320 + 160 is 96160, beyond a 320 by 200 frame. Cut to 16 bits it would be
    // 30624, back inside the picture, and the loop below would find it.
    plotProjectedDot(camera, 0, 256, -200);  // row 300
    for (int i = 0; i < pc::FRAME_BYTES; ++i) {
        ASSERT_EQ(pc::vga.frame[i], 0xEE) << i;
    }
}

}  // namespace
