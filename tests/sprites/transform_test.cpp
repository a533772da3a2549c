/*
 * Checks two sprite blitters, one that scales and one that rotates, by drawing small bitmaps and
 * comparing the frame with source pixels worked out by hand. Sweeps over extreme places, scales,
 * angles and clip rectangles then look for writes outside the permitted area. Two long random
 * tests draw over noise and compare the whole frame with a slow reference: a per-pixel rule for
 * rotation, a closed form for scaling. The rotated tests need the trigonometric tables built and a
 * clip rectangle set before they draw. Tests that swap backBuffer put the fixture's frame back
 * before they assert.
 */
#include "sprites/transform.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "sprite_fixture.h"
#include "support/page_end_frame.h"
#include "sprites/trig.h"

namespace {

// No clip rectangle is prepared here: the scaled blitter cuts at columns 0 to 318 and rows 0 to
// 198 whatever ClipRect holds.
class ScaledTest : public SpriteTest {};

class RotatedTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        buildTrigTables();
        // Right and bottom are exclusive when a box is cut, so 320 and 200 leave the full frame
        // open; 319 and 199 would lose its last column and row.
        setClipRect(0, 0, 320, 200);
    }
};

// The drawn width is SW = (4 * 256) >> 8 = 4, but the height is scaled from one row less: SH = (3
// * 256) >> 8 = 3. The left edge is 100 - SW / 2 = 98 and the top 100 - SH / 2 = 99. Columns k = 0
// to 2 show source column (k + 1) * 4 / 4, that is 1, 2, 3.
TEST_F(ScaledTest, NaturalSizeLosesTheFirstColumnAndRow) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapScaled(slot, 256, 100, 100);
    expectGrid(span(98, 100, 1), span(99, 101, 1));
}

// SW = 8 gives seven columns from 96, because the last of the SW columns is left out. SH = 6 gives
// six rows from 97, row j showing (j + 1) * 3 / 6 rounded down.
TEST_F(ScaledTest, DoubleSize) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapScaled(slot, 512, 100, 100);
    expectGrid(run(96, {0, 1, 1, 2, 2, 3, 3}), run(97, {0, 1, 1, 2, 2, 3}));
}

// SH = (7 * 128) >> 8 = 3, so the rows are 7 / 3, 14 / 3 and 21 / 3, or 2, 4, 7, while the columns
// step evenly by two.
TEST_F(ScaledTest, HalfSize) {
    const uint8_t slot = makeTestBitmap(8, 8);
    drawBMapScaled(slot, 128, 100, 100);
    expectGrid(run(98, {2, 4, 6}), run(99, {2, 4, 7}));
}

// The left edge is 1 - 4 = -3. The three hidden columns must still advance the source position:
// screen column 0 is k = 3 and shows 4 * 4 / 8 = 2, not source column 0.
TEST_F(ScaledTest, CutAtTheLeftShowsWhatTheUncutSpriteShows) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapScaled(slot, 512, 1, 100);
    expectGrid(run(0, {2, 2, 3, 3}), run(97, {0, 1, 1, 2, 2, 3}));
}

// The top is 1 - 3 = -2, so screen row 0 is j = 2 and shows source row 3 * 3 / 6 = 1.
TEST_F(ScaledTest, CutAtTheTopShowsWhatTheUncutSpriteShows) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapScaled(slot, 512, 100, 1);
    expectGrid(run(96, {0, 1, 1, 2, 2, 3, 3}), run(0, {1, 2, 2, 3}));
}

TEST_F(ScaledTest, TheWindowEndsAtColumn318AndRow198) {
    const uint8_t slot = makeTestBitmap(4, 4);
    setClipRect(0, 0, 320, 200);  // not read
    drawBMapScaled(slot, 512, 318, 100);
    expectGrid(run(314, {0, 1, 1, 2, 2}), run(97, {0, 1, 1, 2, 2, 3}));
    fillFrame(0);
    drawBMapScaled(slot, 512, 100, 198);
    expectGrid(run(96, {0, 1, 1, 2, 2, 3, 3}), run(195, {0, 1, 1, 2}));
}

// Nine pixels are drawn and source (2, 1) falls on (99, 99), so eight change. The background is
// 200 because a stored 0 would not show on a cleared frame.
TEST_F(ScaledTest, ColourZeroIsTransparent) {
    const uint8_t slot = makeTestBitmap(4, 4);
    bmapTable.pixels[slot][1 * 4 + 2] = 0;  // (2, 1)
    fillFrame(200);
    drawBMapScaled(slot, 256, 100, 100);
    EXPECT_EQ(at(99, 99), 200);
    EXPECT_EQ(at(98, 99), testPixel(1, 1));
    EXPECT_EQ(countNot(200), 8);
}

TEST_F(ScaledTest, NothingIsDrawn) {
    const uint8_t tall = makeTestBitmap(4, 4);
    const uint8_t flat = makeTestBitmap(8, 1);
    // A one-row bitmap has SH = (0 * 512) >> 8 = 0, so there is no row to draw at this or a larger
    // scale.
    drawBMapScaled(flat, 512, 100, 100);
    for (int16_t scale : {int16_t(0), int16_t(-1), int16_t(-256), int16_t(-32768)}) {
        drawBMapScaled(tall, scale, 100, 100);
    }
    // SH = (3 * 64) >> 8 = 0.
    drawBMapScaled(tall, 64, 100, 100);
    for (int16_t bad : {int16_t(2), int16_t(-1), int16_t(255), int16_t(32767)}) {
        drawBMapScaled(bad, 256, 100, 100);
    }
    uint8_t* frame = backBuffer;
    // With no frame the call has to return without drawing. The pointer goes back before the
    // count.
    backBuffer = nullptr;
    drawBMapScaled(tall, 256, 100, 100);
    backBuffer = frame;
    EXPECT_EQ(countNot(0), 0);
}

// At scale 32767 the large bitmap has SW = 32639, and centred on -32768 its left edge is -49087,
// which does not fit in 16 bits. The sweep covers such sums as well as places just around the
// window's end.
TEST_F(ScaledTest, NoScaleOrPlaceWritesOutsideTheWindow) {
    const uint8_t big = makeTestBitmap(255, 255);
    const uint8_t small = makeTestBitmap(2, 2);
    for (int scale : {1, 100, 256, 700, 4096, 32767}) {
        for (int x : {-32768, -20000, -300, 0, 160, 318, 319, 320, 20000, 32767}) {
            for (int y : {-32768, -300, 0, 100, 198, 199, 200, 32767}) {
                drawBMapScaled(big, static_cast<int16_t>(scale), static_cast<int16_t>(x),
                               static_cast<int16_t>(y));
                drawBMapScaled(small, static_cast<int16_t>(scale), static_cast<int16_t>(x),
                               static_cast<int16_t>(y));
            }
        }
    }
    // Row 199 and column 319 belong to the frame, so the guard bytes cannot show a write there;
    // they are checked against the cleared 0 instead.
    for (int i = 0; i < SCREEN_WIDTH; ++i) {
        ASSERT_EQ(at(i, 199), 0) << i;
    }
    for (int i = 0; i < SCREEN_HEIGHT; ++i) {
        ASSERT_EQ(at(319, i), 0) << i;
    }
    EXPECT_TRUE(guardsIntact());
}

// The cosine at angle 0 is 255, so one screen pixel moves slightly less than one source pixel. The
// fourth position is 767, still in column 2, which is why 2 repeats and column 3 is not reached.
TEST_F(RotatedTest, AngleZeroStepsBy255Over256) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapRotated(slot, 100, 100, 0, 0);
    expectGrid(run(98, {0, 1, 2, 2}), run(98, {0, 1, 2, 2}));
}

// At 480 the cosine is 0 and the sine 255. Along the top row v = -2, so the source column stays at
// (512 - 510) >> 8 = 0, while the source row comes from 512 - 255u: 1022, 767, 512, 257, or rows
// 3, 2, 2, 1.
TEST_F(RotatedTest, AQuarterTurn) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapRotated(slot, 100, 100, 480, 0);
    const int rows[] = {3, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at(98 + i, 98), testPixel(0, rows[i])) << i;
    }
}

// The mirror is applied to the source column or row after it is found, so 0, 1, 2, 2 turns into 3,
// 2, 1, 1 and the repeated pixel stays on the same side of the screen.
TEST_F(RotatedTest, MirrorsActOnTheSource) {
    const uint8_t slot = makeTestBitmap(4, 4);
    drawBMapRotated(slot, 100, 100, 0, BMAP_MIRROR_X);
    expectGrid(run(98, {3, 2, 1, 1}), run(98, {0, 1, 2, 2}));
    fillFrame(0);
    drawBMapRotated(slot, 100, 100, 0, BMAP_MIRROR_Y);
    expectGrid(run(98, {0, 1, 2, 2}), run(98, {3, 2, 1, 1}));
    fillFrame(0);
    // The bits of 0x7FF0 lie above both mirror flags and must change nothing.
    drawBMapRotated(slot, 100, 100, 0, BMAP_MIRROR_X | BMAP_MIRROR_Y | 0x7FF0);
    expectGrid(run(98, {3, 2, 1, 1}), run(98, {3, 2, 1, 1}));
}

TEST_F(RotatedTest, AnOddSizeLosesAColumnAndARow) {
    const uint8_t slot = makeTestBitmap(5, 5);
    drawBMapRotated(slot, 100, 100, 0, 0);
    // sx = 255u + 512 for u = -2..1: 2, 257, 512, 767.
    expectGrid(run(98, {0, 1, 2, 2}), run(98, {0, 1, 2, 2}));
}

// The source limits are 16-bit: 128 * 256 = 32768 wraps to -32768, and no positive position is
// below that. 127 * 256 = 32512 still fits.
TEST_F(RotatedTest, From128PixelsUpNothingIsDrawn) {
    const uint8_t wide127 = makeTestBitmap(127, 4);
    const uint8_t wide128 = makeTestBitmap(128, 4);
    const uint8_t high128 = makeTestBitmap(4, 128);
    const uint8_t huge = makeTestBitmap(255, 255);
    drawBMapRotated(wide128, 160, 100, 0, 0);
    drawBMapRotated(high128, 160, 100, 0, 0);
    drawBMapRotated(huge, 160, 100, 100, 0);
    EXPECT_EQ(countNot(0), 0);
    drawBMapRotated(wide127, 160, 100, 0, 0);
    EXPECT_EQ(at(160 - 63, 98), testPixel(0, 0));
    // Half of 127 is 63, so the box covers 126 columns by 4 rows, 504 pixels; a count above 400
    // shows that most of it was drawn.
    EXPECT_GT(countNot(0), 400);
}

TEST_F(RotatedTest, TheDefaultClipKeepsColumnAndRowZero) {
    const uint8_t slot = makeTestBitmap(4, 4);
    setClipRect(0, 0, 319, 199);
    // The box starts at -1, so one column and one row are cut and the first offset is -1 instead
    // of -2, which shows source column and row 1.
    drawBMapRotated(slot, 1, 1, 0, 0);
    expectGrid(run(0, {1, 2, 2}), run(0, {1, 2, 2}));
    fillFrame(0);
    // bx = 316: 316 + 4 > 319 cuts one column.
    drawBMapRotated(slot, 318, 100, 0, 0);
    expectGrid(run(316, {0, 1, 2}), run(98, {0, 1, 2, 2}));
}

TEST_F(RotatedTest, AClipRectangleCutShowsWhatTheUncutDrawShows) {
    const uint8_t slot = makeTestBitmap(8, 8);
    drawBMapRotated(slot, 12, 12, 0, 0);
    uint8_t uncut[SCREEN_HEIGHT][SCREEN_WIDTH];
    // The uncut picture has to be copied out before the frame is cleared and reused for the
    // clipped draw.
    std::memcpy(uncut, backBuffer, FRAME_SIZE);
    fillFrame(0);
    setClipRect(10, 10, 319, 199);
    drawBMapRotated(slot, 12, 12, 0, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool kept = x >= 10 && x <= 15 && y >= 10 && y <= 15;
            ASSERT_EQ(at(x, y), kept ? uncut[y][x] : 0) << x << ", " << y;
        }
    }
    // Without this the comparison would also pass if both draws left the frame blank.
    EXPECT_NE(at(10, 10), 0);
}

TEST_F(RotatedTest, TheBoxIsRejectedByTheAsymmetricBounds) {
    const uint8_t slot = makeTestBitmap(4, 4);
    setClipRect(50, 50, 60, 60);
    // bx + W < left: 44 + 4 < 50.
    drawBMapRotated(slot, 46, 55, 0, 0);
    // right < bx: 60 < 61.
    drawBMapRotated(slot, 63, 55, 0, 0);
    EXPECT_EQ(countNot(0), 0);
    // bx + W = 50 = left: kept by the first test, then cut to nothing.
    drawBMapRotated(slot, 48, 55, 0, 0);
    EXPECT_EQ(countNot(0), 0);
    // right = bx: the box starts on column 60 and loses every column.
    drawBMapRotated(slot, 62, 55, 0, 0);
    EXPECT_EQ(countNot(0), 0);
}

TEST_F(RotatedTest, NothingToDrawFrom) {
    const uint8_t slot = makeTestBitmap(4, 4);
    // The tables are indexed from 0 to 1920, so -1 and 1921 are the nearest angles outside them.
    for (int16_t angle : {int16_t(-1), int16_t(1921), int16_t(32767), int16_t(-32768)}) {
        drawBMapRotated(slot, 100, 100, angle, 0);
    }
    for (int16_t bad : {int16_t(1), int16_t(-1), int16_t(255), int16_t(-32768)}) {
        drawBMapRotated(bad, 100, 100, 0, 0);
    }
    uint8_t* frame = backBuffer;
    backBuffer = nullptr;
    drawBMapRotated(slot, 100, 100, 0, 0);
    backBuffer = frame;
    EXPECT_EQ(countNot(0), 0);
}

TEST_F(RotatedTest, NoClipRectangleOrPlaceWritesOutsideTheFrame) {
    const uint8_t big = makeTestBitmap(127, 127);
    const uint8_t small = makeTestBitmap(3, 2);
    // The second and third rectangles reach past the frame, so clipping to them does not keep a
    // draw inside it; the fourth has left beyond right and top beyond bottom.
    const ClipRectangle clips[] = {{0, 0, 320, 200},       {-1000, -1000, 1000, 1000},
                                   {-32768, -32768, 32767, 32767}, {200, 150, 10, 10}};
    for (const ClipRectangle& clip : clips) {
        setClipRect(clip.left, clip.top, clip.right, clip.bottom);
        // With half of 127 being 63, x = 383 and, below, y = 263 put the large box's first column
        // at 320 and first row at 200, just off the frame.
        for (int x : {-32768, -200, -64, -1, 0, 1, 160, 318, 319, 320, 383, 32767}) {
            for (int y : {-32768, -64, -1, 0, 100, 199, 200, 263, 32767}) {
                for (int angle : {0, 240, 480, 1000, 1920}) {
                    drawBMapRotated(big, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                    static_cast<int16_t>(angle), 3);
                    drawBMapRotated(small, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                    static_cast<int16_t>(angle), 0);
                }
            }
        }
    }
    EXPECT_TRUE(guardsIntact());
    // The two opposite corners must have been drawn, which shows that the sweep reached the
    // frame's edges.
    EXPECT_NE(at(0, 0), 0);
    EXPECT_NE(at(319, 199), 0);
}

// Fills `want` with noise and the back buffer with the same: against a
// background of 0 a transparent byte stored as 0 would not show, nor would
// a word store that changed bytes past its row.
void noiseBackground(std::vector<uint8_t>& want, uint32_t& seed) {
    for (uint8_t& b : want) {
        // The seed is the caller's and moves on, so the next call gives different noise. The byte
        // is taken from bit 16 up because the low bits of such a generator repeat after short
        // cycles.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    std::memcpy(backBuffer, want.data(), FRAME_SIZE);
    // The spare byte after the frame is not part of the noise; it is set to 0 so that a caller can
    // see whether a draw touched it.
    backBuffer[FRAME_SIZE] = 0;
}

// The rotated blitter finds each row's drawn run once instead of testing
// every pixel; it must give what the per-pixel rule gives.  The rule,
// written out pixel by pixel, on a frame of its own:
void rotatedByThePixel(const BMap& b, int x, int y, int angle, int flags, uint8_t* frame) {
    const int w = b.width;
    const int h = b.height;
    const int c = cosTable[angle];
    const int s = sinTable[angle];
    const int halfW = w / 2;
    const int halfH = h / 2;
    int bx = x - halfW;
    int by = y - halfH;
    // These tests are strict, so a box that just touches an edge passes here and may then be cut
    // to nothing by the steps below.
    if (bx + w < ClipRect.left || by + h < ClipRect.top || ClipRect.right < bx || ClipRect.bottom < by) {
        return;
    }
    int uS = halfW, uE = halfW, vS = halfH, vE = halfH;
    if (bx < ClipRect.left) { uS -= ClipRect.left - bx; bx = ClipRect.left; }
    // The order matters: this test uses the bx that the left cut has already moved. With w = 8, x
    // = 12 and a clip from 10 to 14, bx goes from 8 to 10, then 18 - 14 = 4 comes off uE, leaving
    // columns 10 and 11.
    if (bx + w > ClipRect.right) uE -= bx + w - ClipRect.right;
    if (by < ClipRect.top) { vS -= ClipRect.top - by; by = ClipRect.top; }
    if (by + h > ClipRect.bottom) vE -= by + h - ClipRect.bottom;
    for (int v = -vS; v < vE; ++v) {
        for (int u = -uS; u < uE; ++u) {
            // Each screen offset is turned back into a source position in 1/256 pixel, measured
            // from the bitmap's corner, so the drawn area has no holes.
            const int sx = u * c + v * s + halfW * 256;
            const int sy = v * c - u * s + halfH * 256;
            // Position 0 itself is excluded on both axes, and the column limit is one lower than
            // the row limit: for a 4 by 4 bitmap sx ends at 1022 and sy at 1023.
            if (!(0 < sx && sx < static_cast<int16_t>(w * 256) - 1 && 0 < sy && sy < static_cast<int16_t>(h * 256))) {
                continue;
            }
            int col = sx >> 8, row = sy >> 8;
            if (flags & BMAP_MIRROR_X) col = w - 1 - col;
            if (flags & BMAP_MIRROR_Y) row = h - 1 - row;
            const uint8_t p = b.pixels[row * w + col];
            const int X = x + u, Y = y + v;
            // The clip rectangle may extend beyond the frame, so the frame's own edges are tested
            // separately.
            if (p != 0 && X >= 0 && X < SCREEN_WIDTH && Y >= 0 && Y < SCREEN_HEIGHT) {
                frame[Y * SCREEN_WIDTH + X] = p;
            }
        }
    }
}

TEST_F(RotatedTest, EveryRowRunMatchesThePerPixelRule) {
    seed = 12345;
    std::vector<uint8_t> want(FRAME_SIZE);
    PageEndFrame pageEnd;
    uint8_t* const fixtureFrame = backBuffer;
    for (int trial = 0; trial < 3000; ++trial) {
        // A slot number is one byte, so 3000 bitmaps could not have slots of their own.
        freeBank();
        // Up to 255: from 128 up the 16-bit bounds let nothing through.
        const int w = 1 + next(next(8) == 0 ? 255 : 127);
        const int h = 1 + next(next(8) == 0 ? 255 : 127);
        const uint8_t slot = newBMap(static_cast<int16_t>(w), static_cast<int16_t>(h));
        randomPixels(slot, w, h);
        const int16_t left = static_cast<int16_t>(next(3) == 0 ? next(160) - 40 : 0);
        const int16_t top = static_cast<int16_t>(next(3) == 0 ? next(100) - 40 : 0);
        const int16_t right = static_cast<int16_t>(next(3) == 0 ? 160 + next(200) : 319);
        const int16_t bottom = static_cast<int16_t>(next(3) == 0 ? 100 + next(140) : 199);
        setClipRect(left, top, right, bottom);
        // Often by the frame's bottom right corner, where the last bytes of
        // the frame are drawn.
        const bool corner = next(4) == 0;
        const int x = corner ? SCREEN_WIDTH - next(w + 1) : next(440) - 60;
        const int y = corner ? SCREEN_HEIGHT - next(h + 1) : next(320) - 60;
        const int angle = next(1921);
        // Both mirror flags, and bits above them that are not read.
        const int flags = next(4) | (next(4) == 0 ? next(32768) & ~3 : 0);
        if (trial % 2 == 1) {
            // Odd trials draw where a touch past the spare byte stops the program; even trials use
            // the fixture's guarded frame.
            backBuffer = pageEnd.frame();
        }
        // This comes after the frame is chosen, since it fills whatever backBuffer points to. Both
        // pictures start equal, so a pixel changed by one side alone is a mismatch.
        noiseBackground(want, seed);
        drawBMapRotated(slot, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(angle),
                        static_cast<int16_t>(flags));
        rotatedByThePixel(getBMap(slot), x, y, angle, flags, want.data());
        const bool same = std::memcmp(backBuffer, want.data(), FRAME_SIZE) == 0;
        const bool spareKept = backBuffer[FRAME_SIZE] == 0;
        // ASSERT_TRUE leaves the test at once, so the fixture's frame must be back first;
        // otherwise backBuffer would still point into pageEnd after it is destroyed.
        backBuffer = fixtureFrame;
        ASSERT_TRUE(same) << "trial " << trial << ": " << w << "x" << h << " at (" << x << ", " << y << ") angle "
                          << angle << " flags " << flags << " clip " << left << " " << top << " " << right << " "
                          << bottom;
        ASSERT_TRUE(spareKept) << "trial " << trial;
    }
}

// The error sums against their closed form: destination column k shows
// source column floor((k + 1) W / SW), row j source row
// floor((j + 1)(H - 1) / SH), inside columns 0-318 and rows 0-198.
TEST_F(ScaledTest, TheErrorSumsFollowTheirClosedForm) {
    seed = 777;
    std::vector<uint8_t> want(FRAME_SIZE);
    PageEndFrame pageEnd;
    uint8_t* const fixtureFrame = backBuffer;
    for (int trial = 0; trial < 3000; ++trial) {
        freeBank();
        // Small sizes often: rows shorter than one word.
        const int w = 1 + next(next(2) == 0 ? 24 : 255);
        const int h = 1 + next(next(2) == 0 ? 24 : 255);
        const uint8_t slot = newBMap(static_cast<int16_t>(w), static_cast<int16_t>(h));
        randomPixels(slot, w, h);
        // Natural size, shrinking, growing, and now and then up to the
        // largest 16-bit scale; placed anywhere, by the end of the window
        // (column 318, row 198) as often.
        const int pick = next(8);
        const int scale = pick < 2 ? 256 : pick == 7 ? 1 + next(32767) : 1 + next(1024);
        const int sw = (w * scale) >> 8;
        const int sh = ((h - 1) * scale) >> 8;
        const bool corner = next(3) == 0;
        // Adding sw / 2 cancels the centring: the left edge is 319 minus the random amount, close
        // to the window's end.
        const int x = corner ? 319 + sw / 2 - next(sw + 1) : next(520) - 100;
        const int y = corner ? 199 + sh / 2 - next(sh + 1) : next(400) - 100;
        if (trial % 2 == 1) {
            backBuffer = pageEnd.frame();
        }
        noiseBackground(want, seed);
        // Only the (j, k) that land in the window are visited: at the
        // largest scales the sprite is far bigger than the screen.
        const int jFrom = std::max(0, sh / 2 - y);
        const int kFrom = std::max(0, sw / 2 - x);
        // A height of 1 makes sh 0, and the test on sh keeps the division below from being
        // reached.
        for (int j = jFrom; sh > 0 && j < sh && j <= jFrom + 199; ++j) {
            // Column sw - 1 is left out because (k + 1) * w / sw would be w, one past the row. The
            // last row needs no such limit: j = sh - 1 gives h - 1.
            for (int k = kFrom; k + 1 < sw && k <= kFrom + 319; ++k) {
                const int X = x - sw / 2 + k;
                const int Y = y - sh / 2 + j;
                if (X < 0 || X > 318 || Y < 0 || Y > 198) continue;
                // The row is divided down to a whole number before it is multiplied by w;
                // multiplying first would mix part of a row into the column.
                const uint8_t p = bmapTable.pixels[slot][static_cast<int64_t>(j + 1) * (h - 1) / sh * w +
                                                         static_cast<int64_t>(k + 1) * w / sw];
                if (p != 0) want[Y * SCREEN_WIDTH + X] = p;
            }
        }
        drawBMapScaled(slot, static_cast<int16_t>(scale), static_cast<int16_t>(x), static_cast<int16_t>(y));
        const bool same = std::memcmp(backBuffer, want.data(), FRAME_SIZE) == 0;
        backBuffer = fixtureFrame;
        ASSERT_TRUE(same) << "trial " << trial << ": " << w << "x" << h << " scale " << scale << " at (" << x << ", "
                          << y << ")";
    }
}

}  // namespace
