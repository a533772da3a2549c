/*
 * Checks the pixel, vertical line, rectangle and circle routines, then the clip test, the
 * line-side test and the fixed-point helpers. The drawing routines take no destination: they write
 * to the global back buffer, which the fixture reads through frame() and drawn(). Expected lists
 * are built from block() and put in row-major order by sorted(), which also merges repeats.
 * Circles obey the strict interior of the clip rectangle, while pixels, vertical lines and
 * rectangles are cut only at the frame edges. Tests that draw several cases zero the frame in
 * between.
 */
#include <array>
#include <initializer_list>
#include <climits>
#include <cstdint>

#include "display/draw.h"
#include "display/frame_fixture.h"

namespace {

class PrimitivesTest : public FrameTest {
protected:
    // The clip rectangle is global, so setting it before each test lets a test change it without
    // restoring it. Its strict interior is columns 1 to 318 and rows 1 to 198.
    void SetUp() override {
        FrameTest::SetUp();
        setClipRect(0, 0, 319, 199);
    }
};

// --- putPixel ----------------------------------------------------------------

TEST_F(PrimitivesTest, PutPixelStoresTheLowByteAtRowTimes320PlusColumn) {
    putPixel(0, 0, 1);
    // The last pixel: 199 * 320 + 319 = 63999. Of 0x1FF only 0xFF is kept.
    putPixel(319, 199, 0x1FF);
    putPixel(25, 3, 5);
    EXPECT_EQ(frame()[0], 1);
    EXPECT_EQ(frame()[63999], 0xFF);
    EXPECT_EQ(frame()[3 * 320 + 25], 5);
    EXPECT_EQ(drawn().size(), 3u);
}

TEST_F(PrimitivesTest, PutPixelOffTheFrameIsDropped) {
    // Some points would land inside the frame if only the offset were checked: (-1, 1) gives 319,
    // the end of row 0, and (320, 0) gives 320, the start of row 1. (205, 205) gives 65805, which
    // wraps to 269 in 16 bits.
    for (const Pixel& p : Pixels{{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-1, 1}, {320, 199},
                                 {32767, 32767}, {-32768, -32768}, {205, 205}}) {
        putPixel(static_cast<int16_t>(p.first), static_cast<int16_t>(p.second), 7);
    }
    EXPECT_TRUE(drawn().empty());
}

// --- drawVLine ---------------------------------------------------------------

TEST_F(PrimitivesTest, VLineCoversBothEndRows) {
    drawVLine(5, 10, 20, 3);
    EXPECT_EQ(drawn(), block(5, 10, 5, 20));
    std::memset(frame(), 0, FRAME_SIZE);
    drawVLine(319, 7, 7, 3);
    EXPECT_EQ(drawn(), (Pixels{{319, 7}}));
}

TEST_F(PrimitivesTest, VLineDrawsNothingOffTheScreenOrUpsideDown) {
    drawVLine(320, 10, 20, 3);
    drawVLine(-1, 10, 20, 3);
    // The first row lies below the last, so the range is empty; the ends are not swapped.
    drawVLine(5, 21, 20, 3);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(PrimitivesTest, VLineRowsOffTheFrameAreDropped) {
    drawVLine(7, -10, 5, 3);
    drawVLine(9, 195, 250, 3);
    // The last row is the largest 16-bit value, so a 16-bit row counter could never step past it
    // to end the loop.
    drawVLine(11, -32768, 32767, 3);
    drawVLine(13, 200, 300, 3);
    Pixels want = block(7, 0, 7, 5);
    const Pixels tail = block(9, 195, 9, 199);
    want.insert(want.end(), tail.begin(), tail.end());
    const Pixels whole = block(11, 0, 11, 199);
    want.insert(want.end(), whole.begin(), whole.end());
    // The lists were appended column by column and share rows, so they need sorting to match
    // drawn().
    EXPECT_EQ(drawn(), sorted(want));
}

// --- rectangles --------------------------------------------------------------

TEST_F(PrimitivesTest, RectangleOutlines) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels want;
    };
    // The expected outline for rows 10 to 14: full top and bottom rows, and only columns 10 and 13
    // in the three rows between.
    Pixels tall = block(10, 10, 13, 10);
    for (int y = 11; y <= 13; ++y) {
        tall.push_back({10, y});
        tall.push_back({13, y});
    }
    const Pixels bottom = block(10, 14, 13, 14);
    tall.insert(tall.end(), bottom.begin(), bottom.end());
    // Concatenates without ordering or merging; sorted() does both at the comparison.
    auto joined = [](std::initializer_list<Pixels> parts) {
        Pixels all;
        for (const Pixels& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    // With two rows there is nothing between the edges, so the outline equals the filled block. An
    // inverted y range still draws its top row, unlike an inverted x range, which draws nothing.
    const Case cases[] = {
        {10, 10, 12, 10, block(10, 10, 12, 10)},
        {10, 10, 12, 11, block(10, 10, 12, 11)},
        // Three rows: the one between the edges has only its two ends.
        {10, 10, 13, 12, joined({block(10, 10, 13, 10), {{10, 11}, {13, 11}}, block(10, 12, 13, 12)})},
        // The same with the top edge above the frame: row 0 is the inner row.
        {0, -1, 319, 1, joined({{{0, 0}, {319, 0}}, block(0, 1, 319, 1)})},
        {10, 10, 13, 14, tall},
        // y2 above y1: only row y1.
        {10, 10, 12, 4, block(10, 10, 12, 10)},
        // One column wide: the sides are that column.
        {30, 5, 30, 9, block(30, 5, 30, 9)},
    };
    for (const Case& c : cases) {
        std::memset(frame(), 0, FRAME_SIZE);
        drawRect(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                 static_cast<int16_t>(c.y2), 4);
        EXPECT_EQ(drawn(), sorted(c.want)) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(PrimitivesTest, RectangleOutlineIsTheEdgeOfTheFilledRectangle) {
    // The last two rectangles are two columns wide, so they have no interior and the outline must
    // equal the whole fill.
    for (const auto& r : {std::array<int16_t, 4>{0, 0, 319, 199}, std::array<int16_t, 4>{17, 3, 18, 150},
                          std::array<int16_t, 4>{100, 100, 101, 101}}) {
        std::memset(frame(), 0, FRAME_SIZE);
        fillRect(r[0], r[1], r[2], r[3], 9);
        const Pixels filled = drawn();
        Pixels edge;
        // Filtering keeps the row-major order of drawn(), so the edge list needs no sorting.
        for (const Pixel& p : filled) {
            if (p.first == r[0] || p.first == r[2] || p.second == r[1] || p.second == r[3]) {
                edge.push_back(p);
            }
        }
        std::memset(frame(), 0, FRAME_SIZE);
        drawRect(r[0], r[1], r[2], r[3], 9);
        EXPECT_EQ(drawn(), edge);
    }
}

TEST_F(PrimitivesTest, RectangleOutlinePartsOffTheFrameAreDropped) {
    // The left side is at column -5, so rows 11 to 19 show only column 5, while the top and bottom
    // rows start at column 0. The side must not be moved to the frame edge.
    drawRect(-5, 10, 5, 20, 4);
    Pixels want = block(0, 10, 5, 10);
    const Pixels side = block(5, 11, 5, 19);
    const Pixels bottom = block(0, 20, 5, 20);
    want.insert(want.end(), side.begin(), side.end());
    want.insert(want.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(drawn(), sorted(want));
    // Every edge of this one lies outside the frame.
    std::memset(frame(), 0, FRAME_SIZE);
    // The rectangle surrounds the frame, so clamping its corners to the frame would wrongly draw a
    // border.
    drawRect(-5, -5, 330, 210, 4);
    drawRect(-32768, -32768, 32767, 32767, 4);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(PrimitivesTest, FilledRectangleRowsAndColumnsInclusive) {
    fillRect(10, 10, 12, 11, 2);
    EXPECT_EQ(drawn(), block(10, 10, 12, 11));
    fillRect(0, 0, 319, 199, 3);
    EXPECT_EQ(drawn().size(), static_cast<size_t>(FRAME_SIZE));
    // Index 64000 is the first byte after pixel (319, 199), so a fill that runs one byte too far
    // shows here.
    EXPECT_EQ(frame()[64000], 0);
}

TEST_F(PrimitivesTest, FilledRowsOfEveryShortWidthStopAtTheirEnds) {
    for (int w = 1; w <= 40; ++w) {
        // The start at 280 with width 40 ends at column 319, so nothing is cut and the last column
        // is reached. The run of widths would expose wrong leftovers in a fill that stores several
        // bytes at once.
        for (int x : {0, 3, 280}) {
            std::memset(frame(), 0, FRAME_SIZE);
            fillRect(static_cast<int16_t>(x), 7, static_cast<int16_t>(x + w - 1), 8, 5);
            ASSERT_EQ(drawn(), block(x, 7, x + w - 1, 8)) << "width " << w << " from " << x;
            std::memset(frame(), 0, FRAME_SIZE);
            // Equal rows make the outline a single horizontal run, which must end exactly where
            // the fill does.
            drawRect(static_cast<int16_t>(x), 7, static_cast<int16_t>(x + w - 1), 7, 5);
            ASSERT_EQ(drawn(), block(x, 7, x + w - 1, 7)) << "width " << w << " from " << x;
        }
    }
}

TEST_F(PrimitivesTest, FilledRectangleNothingWhenUpsideDownOrBackwards) {
    fillRect(10, 11, 12, 10, 2);
    // Here x is reversed and y is in order; the call above has the opposite.
    fillRect(12, 10, 10, 11, 2);
    drawRect(12, 10, 10, 11, 2);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(PrimitivesTest, FilledRectangleIsCutToTheFrame) {
    // Columns -3 to 2 and rows 198 to 205 are cut to columns 0 to 2 and rows 198 to 199. The last
    // two fills start just past the right and bottom edges and must leave no pixel.
    fillRect(-3, 198, 2, 205, 2);
    fillRect(318, -4, 400, 1, 2);
    fillRect(-32768, 50, 32767, 50, 2);
    fillRect(320, 0, 400, 199, 2);
    fillRect(0, 200, 319, 300, 2);
    Pixels want = block(0, 198, 2, 199);
    for (const Pixels& more : {block(318, 0, 319, 1), block(0, 50, 319, 50)}) {
        want.insert(want.end(), more.begin(), more.end());
    }
    EXPECT_EQ(drawn(), sorted(want));
}

// --- drawCircle --------------------------------------------------------------

const Pixels RADIUS_5_AT_100_100 = {
    {95, 98},   {95, 99},   {95, 100},  {95, 101},  {95, 102},  {96, 97},   {96, 103},
    {97, 96},   {97, 104},  {98, 95},   {98, 104},  {99, 95},   {99, 104},  {100, 95},
    {100, 105}, {101, 95},  {101, 104}, {102, 95},  {102, 104}, {103, 96},  {103, 104},
    {104, 97},  {104, 98},  {104, 99},  {104, 101}, {104, 102}, {104, 103}, {105, 100}};

TEST_F(PrimitivesTest, CircleOfRadiusFiveIsItsTwentyEightPixels) {
    drawCircle(100, 100, 5, 6);
    // The ring is not symmetric, which is why the table lists it pixel by pixel: column 95 has
    // rows 98 to 102, but column 105 has only row 100. An ideal circle would not match.
    EXPECT_EQ(drawn(), sorted(RADIUS_5_AT_100_100));
    EXPECT_EQ(at(95, 100), 6);
}

TEST_F(PrimitivesTest, CircleSmallAndNegativeRadii) {
    struct Case {
        int r;
        Pixels want;
    };
    // Radius 1 draws the four neighbours without the centre, and -1 gives the same, while radius 0
    // is the centre alone. From -2 down the cases expect nothing.
    const Pixels cross = {{49, 50}, {51, 50}, {50, 49}, {50, 51}};
    const Case cases[] = {{0, {{50, 50}}}, {1, cross}, {-1, cross}, {-2, {}}, {-181, {}}};
    for (const Case& c : cases) {
        std::memset(frame(), 0, FRAME_SIZE);
        drawCircle(50, 50, static_cast<int16_t>(c.r), 6);
        EXPECT_EQ(drawn(), sorted(c.want)) << "r = " << c.r;
    }
}

TEST_F(PrimitivesTest, CirclePixelsOutsideTheClipInteriorAreSkipped) {
    drawCircle(0, 0, 5, 6);
    Pixels want;
    for (const Pixel& p : RADIUS_5_AT_100_100) {
        // The table is moved from centre (100, 100) to the origin. Column 0 and row 0 lie on the
        // clip edge, so (5, 0) and (0, 5) are left out although they are in the frame.
        if (p.first - 100 >= 1 && p.second - 100 >= 1) {
            want.push_back({p.first - 100, p.second - 100});
        }
    }
    EXPECT_EQ(drawn(), sorted(want));
    // Pins the size of the filtered list, so that a filter which kept nothing could not make the
    // comparison pass on a blank frame.
    EXPECT_EQ(want.size(), 6u);

    // A clip rectangle that cuts the ring: only its strict interior shows.
    std::memset(frame(), 0, FRAME_SIZE);
    // Bounds 96 and 105 leave columns and rows 97 to 104, so (100, 105) goes while (101, 104)
    // stays.
    setClipRect(96, 96, 105, 105);
    drawCircle(100, 100, 5, 6);
    want.clear();
    for (const Pixel& p : RADIUS_5_AT_100_100) {
        if (96 < p.first && p.first < 105 && 96 < p.second && p.second < 105) {
            want.push_back(p);
        }
    }
    EXPECT_EQ(drawn(), sorted(want));
    EXPECT_EQ(want.size(), 12u);
}

TEST_F(PrimitivesTest, CircleUnderAClipRectWiderThanTheFrameStaysInTheFrame) {
    // This clip rectangle accepts points far outside the frame, so the circle needs the frame
    // limits as well. Column 0 and row 0 now lie inside the clip, which is why the edge pixels
    // checked below can appear.
    setClipRect(-1000, -1000, 1000, 1000);
    drawCircle(0, 0, 50, 6);
    drawCircle(319, 199, 120, 6);
    drawCircle(160, 100, 32767, 6);
    drawCircle(-32768, -32768, 32767, 6);
    EXPECT_FALSE(drawn().empty());
    // Radius 50 at the origin: its lower right quarter lies in the frame.
    EXPECT_EQ(at(50, 0), 6);
    EXPECT_EQ(at(0, 50), 6);
}

TEST_F(PrimitivesTest, CircleAbove181IsTheTrueCircle) {
    // 190^2 no longer fits 16 bits; the circle keeps its true radius.
    setClipRect(-1000, -1000, 1000, 1000);
    // 190 * 190 = 36100 exceeds 32767, the largest signed 16-bit value. The rightmost column is
    // -100 + 190 = 90, and the ring is one pixel thick there, so column 89 stays blank.
    drawCircle(-100, 100, 190, 6);
    EXPECT_EQ(at(90, 100), 6);
    EXPECT_EQ(at(89, 100), 0);
}

// --- insideClip ----------------------------------------------------------------

TEST_F(PrimitivesTest, InsideClipIsStrictOnAllFourSides) {
    struct Case {
        int16_t x, y, in;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{318, 198, 1}, Case{0, 100, 0}, Case{319, 100, 0},
                          Case{100, 0, 0}, Case{100, 199, 0}}) {
        EXPECT_EQ(insideClip(c.x, c.y), c.in) << c.x << "," << c.y;
    }
    resetClipFull();
    EXPECT_EQ(insideClip(319, 199), 1);
    EXPECT_EQ(insideClip(320, 100), 0);
    EXPECT_EQ(insideClip(0, 0), 0);
    setClipRect(10, 20, 11, 30);
    // No whole x lies strictly between 10 and 11, so an interval one wide is empty.
    for (int16_t x = 0; x < 320; ++x) {
        EXPECT_EQ(insideClip(x, 25), 0) << x;
    }
    setClipRect(-10, -10, 10, 10);
    // Off the frame yet inside: insideClip compares with the clip rectangle alone, so a caller
    // cannot use it as a frame check.
    EXPECT_EQ(insideClip(-9, -9), 1);
}

// --- sideOfLine ----------------------------------------------------------------

TEST_F(PrimitivesTest, SideOfLine) {
    struct Case {
        int16_t x1, y1, x2, y2, px, py, want;
    };
    // With y growing downwards, 1 means the point is to the right of someone walking from the
    // first point to the second, so swapping the ends flips the answer for points off the line. In
    // the last case the true line passes y = 50 at px = 0, so y = 49 would give 0 without the
    // wrap.
    const Case cases[] = {
        {0, 0, 10, 0, 5, 3, 1},
        {10, 0, 0, 0, 5, 3, 0},
        {0, 0, 0, 10, -1, 5, 1},
        {0, 0, 0, 10, 1, 5, 0},
        {0, 10, 0, 0, 1, 5, 1},
        {0, 10, 0, 0, -1, 5, 0},
        // On the line: rightward and straight up give 1, leftward and
        // straight down give 0.
        {0, 0, 10, 0, 5, 0, 1},
        {0, 10, 0, 0, 0, 5, 1},
        {10, 0, 0, 0, 5, 0, 0},
        {0, 0, 0, 10, 0, 5, 0},
        // Sloped: y on the line at px = 5 is 5.
        {0, 0, 10, 10, 5, 6, 1},
        {0, 0, 10, 10, 5, 4, 0},
        {10, 10, 0, 0, 5, 4, 1},
        // 30000 - (-30000) wraps to -5536 in 16 bits, which moves the line.
        {-30000, 0, 30000, 100, 0, 49, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sideOfLine(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.want)
            << "(" << c.x1 << "," << c.y1 << ")->(" << c.x2 << "," << c.y2 << ") point (" << c.px << ","
            << c.py << ")";
    }
}

// --- fixed-point lengths and powers of two --------------------------------------

TEST(FixedPointTest, Lengths) {
    // Components are first cut to whole units of 256, then the root keeps its fraction: 768 and
    // 1024 become 3 and 4, the root is 5, and 5 * 256 = 1280. Anything below 256 in size counts as
    // 0.
    EXPECT_EQ(length2Fixed(768, 1024), 1280);
    EXPECT_EQ(length2Fixed(255, 255), 0);
    EXPECT_EQ(length2Fixed(-768, 1024), 1280);
    EXPECT_EQ(length2Fixed(-255, 1024), 1024);  // -255 / 256 is 0 toward zero
    EXPECT_EQ(length2Fixed(256, 256), 362);     // sqrt(2) * 256 = 362.03
    EXPECT_EQ(length3Fixed(512, 512, 256), 768);
    EXPECT_EQ(length3Fixed(256, 256, 256), 443);  // sqrt(3) * 256 = 443.40
    // -1000 / 256 is -3 toward zero, giving 3 * 256 = 768. A right shift would round down to -4
    // and give 1024.
    EXPECT_EQ(length3Fixed(0, 0, -1000), 768);
}

TEST(FixedPointTest, LengthsTooLongFor32BitsSaturate) {
    // Each component becomes 8388607, and the root of the summed squares times 256 is about 3.04
    // thousand million, above INT32_MAX. The result must stop there and not wrap to a negative
    // length.
    EXPECT_EQ(length2Fixed(INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(length3Fixed(INT32_MIN, INT32_MIN, INT32_MIN), INT32_MAX);
    // The largest component alone still fits: 8388607 * 256.
    EXPECT_EQ(length2Fixed(INT32_MAX, 0), 8388607 * 256);
}

TEST(FixedPointTest, PowersOfTwo) {
    struct Case {
        int16_t n, want;
    };
    // For 15 the value 32768 has the bit pattern of INT16_MIN. Counts outside 0 to 15 must give 0,
    // which a bare shift does not promise: INT16_MIN has its low five bits clear, so a count
    // masked to five bits would yield 1.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{14, 16384}, Case{15, INT16_MIN}, Case{16, 0},
                          Case{17, 0}, Case{-1, 0}, Case{INT16_MIN, 0}, Case{INT16_MAX, 0}}) {
        EXPECT_EQ(powerOfTwo(c.n), c.want) << c.n;
    }
}

// --- no back buffer ---------------------------------------------------------------

TEST_F(PrimitivesTest, EveryRoutineWaitsForTheBackBuffer) {
    // The pointer is put back before the check, so that the frame is read, and the fixture ends,
    // with the real buffer in place. drawLine is absent because it receives its destination as an
    // argument.
    uint8_t* const saved = backBuffer;
    backBuffer = nullptr;
    putPixel(1, 1, 1);
    drawVLine(1, 1, 10, 1);
    drawRect(1, 1, 10, 10, 1);
    fillRect(1, 1, 10, 10, 1);
    drawCircle(50, 50, 10, 1);
    backBuffer = saved;
    EXPECT_TRUE(drawn().empty());
}

}  // namespace
