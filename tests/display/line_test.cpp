/*
 * Checks drawLine pixel by pixel against a closed-form model of its path. Each test draws into the
 * guarded frame through a helper that packs the end points, reads back the non-zero pixels with
 * drawn() and compares them with a list in the same row-major order. The model ignores the frame
 * edges, so lines that leave the frame are compared after filtering its result. Loops zero the
 * frame before each case, as drawn() would otherwise also return the earlier lines.
 */
#include <cstdint>
#include <cstdlib>

#include "display/draw.h"
#include "display/frame_fixture.h"

namespace {

class LineTest : public FrameTest {
protected:
    // Coordinates must fit 16 bits, as they are narrowed before packing. The colour's low byte
    // must not be 0, or drawn() could not see the line.
    void line(int x1, int y1, int x2, int y2, int16_t colour = 7) {
        drawLine(packPoint(static_cast<int16_t>(x1), static_cast<int16_t>(y1)),
                 packPoint(static_cast<int16_t>(x2), static_cast<int16_t>(y2)), colour, frame());
    }
};

// The closed form of the walk: with x major and dy >= 1, pixel n >= 1 is
// floor((n dy - 1) / dx) rows on; with y major, ceil(n dx / dy) columns on.
Pixels walk(int x1, int y1, int x2, int y2) {
    // Widened before subtracting: from -32768 to 32767 the distance is 65535, and n * dy below can
    // reach 65535 * 65535, too large for 32 bits.
    const int64_t dx = std::llabs(int64_t{x2} - x1);
    const int64_t dy = std::llabs(int64_t{y2} - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    Pixels p{{x1, y1}};
    // A 45-degree line takes the other branch, where dx == dy gives exactly n columns. Here it
    // would give n - 1 rows and lag by one.
    if (dy < dx) {
        for (int64_t n = 1; n <= dx; ++n) {
            // Towards (10, 9), n = 10 gives (90 - 1) / 10 = 8, so the line ends at (10, 8), short
            // of its end point. The dy == 0 case is split off because -1 / 1 would give row -1.
            const int64_t rows = dy == 0 ? 0 : (n * dy - 1) / dx;  // n dy - 1 >= 0: floor
            p.push_back({static_cast<int>(x1 + sx * n), static_cast<int>(y1 + sy * rows)});
        }
    } else {
        for (int64_t n = 1; n <= dy; ++n) {
            // Adding dy - 1 rounds up: towards (2, 4), n = 1 gives (2 + 3) / 4 = 1 and n = 3 gives
            // (6 + 3) / 4 = 2. A single point has dy 0 and never enters the loop.
            const int64_t cols = (n * dx + dy - 1) / dy;
            p.push_back({static_cast<int>(x1 + sx * cols), static_cast<int>(y1 + sy * n)});
        }
    }
    return p;
}

TEST_F(LineTest, TheFourWorkedExamples) {
    struct Case {
        int x2, y2;
        Pixels want;
    };
    const Case cases[] = {
        {10, 9, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 8}}},
        {9, 10, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {9, 10}}},
        {4, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases) {
        std::memset(frame(), 0, FRAME_SIZE);
        line(0, 0, c.x2, c.y2);
        EXPECT_EQ(drawn(), sorted(c.want)) << "to (" << c.x2 << ", " << c.y2 << ")";
    }
}

TEST_F(LineTest, XMajorStaysOnItsRowWhenTheRiseIsOne) {
    line(0, 0, 10, 1);
    EXPECT_EQ(drawn(), block(0, 0, 10, 0));
}

TEST_F(LineTest, OnePointIsOnePixel) {
    line(17, 33, 17, 33, 9);
    EXPECT_EQ(drawn(), (Pixels{{17, 33}}));
    EXPECT_EQ(at(17, 33), 9);
}

TEST_F(LineTest, DiagonalIsOnePixelPerRowAndColumn) {
    line(200, 150, 150, 100);
    Pixels want;
    for (int i = 0; i <= 50; ++i) {
        // Built from the upper left end, opposite to the drawing direction, so the list is already
        // in row-major order.
        want.push_back({150 + i, 100 + i});
    }
    EXPECT_EQ(drawn(), want);
}

TEST_F(LineTest, EveryOctantFollowsTheWalk) {
    // Shallow, steep and 45-degree lines of several lengths in all eight
    // directions from the middle of the frame.
    const int shapes[][2] = {{10, 3}, {3, 10}, {99, 40}, {40, 99}, {150, 1}, {1, 95}, {77, 77}, {9, 0}, {0, 9}};
    for (const auto& s : shapes) {
        for (int sx : {1, -1}) {
            for (int sy : {1, -1}) {
                std::memset(frame(), 0, FRAME_SIZE);
                const int x2 = 160 + sx * s[0];
                const int y2 = 100 + sy * s[1];
                line(160, 100, x2, y2);
                const Pixels want = walk(160, 100, x2, y2);
                EXPECT_EQ(drawn(), sorted(want)) << "to (" << x2 << ", " << y2 << ")";
                // One pixel per step along the longer axis plus the start: {99, 40} gives 100.
                // This holds because no shape here reaches past the frame.
                EXPECT_EQ(drawn().size(), static_cast<size_t>(std::max(s[0], s[1]) + 1));
            }
        }
    }
}

TEST_F(LineTest, PixelsOffTheFrameAreDroppedAndTheRestKeepTheirPlace) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {-40, -10, 360, 210},  {330, 50, -20, 60},   {100, -300, 120, 400},
        {-5, 199, 324, 199},   {0, 0, -1, 0},        {319, 199, 320, 200},
        {-32768, -32768, 32767, 32767}, {32767, -32768, -32768, 32767}, {5000, 5000, 6000, 7000},
        {0, 0, 319, 199},      {319, 0, 0, 199},     {0, 199, 319, 199},
    };
    for (const Case& c : cases) {
        std::memset(frame(), 0, FRAME_SIZE);
        line(c.x1, c.y1, c.x2, c.y2);
        // The model walks the whole line and drops pixels afterwards, so a routine that restarted
        // its stepping at the frame edge would show shifted pixels.
        EXPECT_EQ(drawn(), sorted(inFrameOnly(walk(c.x1, c.y1, c.x2, c.y2))))
            << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
        // drawn() looks only inside the frame, so a stray write beside it can show only in the
        // guards.
        ASSERT_TRUE(guardsIntact());
    }
}

TEST_F(LineTest, OnlyTheLowByteOfTheColourIsStored) {
    line(3, 3, 5, 3, 0x1234);
    EXPECT_EQ(at(4, 3), 0x34);
}

TEST_F(LineTest, NoDestinationDrawsNothing) {
    drawLine(packPoint(0, 0), packPoint(10, 10), 7, nullptr);
    EXPECT_TRUE(drawn().empty());
}

}  // namespace
