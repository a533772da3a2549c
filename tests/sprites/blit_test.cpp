#include "sprites/blit.h"

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "sprite_fixture.h"
#include "support/page_end_frame.h"

namespace {

class BlitTest : public SpriteTest {};

// A w x h test bitmap drawn at (x, y) with flags covers screen columns
// [left, right] and rows [top, bottom], its source starting at (c0, r0).
struct Placement {
    int w, h;
    int x, y, flags;
    int left, right, top, bottom;  // left > right: nothing drawn
    int c0, r0;
};

void PrintTo(const Placement& c, std::ostream* os) { *os << c.w << "x" << c.h << " at (" << c.x << ", " << c.y << ") flags " << c.flags; }

class PlacementTest : public BlitTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, CoversItsArea) {
    const Placement p = GetParam();
    const uint8_t slot = makeTestBitmap(p.w, p.h);
    drawBMap(slot, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), static_cast<int16_t>(p.flags));
    if (p.left > p.right) {
        EXPECT_EQ(countNot(0), 0);
        return;
    }
    expectGrid(span(p.left, p.right, p.c0), span(p.top, p.bottom, p.r0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(Placement{10, 6, 0, 0, 0, 0, 9, 0, 5, 0, 0},
                      Placement{10, 6, 5, 3, BMAP_CENTRE, 0, 9, 0, 5, 0, 0},
                      Placement{10, 6, 5, 6, BMAP_BASE, 0, 9, 0, 5, 0, 0},
                      // Both flags: x - 2 * (w / 2), y - h / 2 - h.
                      Placement{10, 6, 10, 9, BMAP_CENTRE | BMAP_BASE, 0, 9, 0, 5, 0, 0},
                      // Only bits 0 and 1 are read.
                      Placement{10, 6, 5, 3, BMAP_CENTRE | 0x7FFC, 0, 9, 0, 5, 0, 0},
                      Placement{5, 5, 10, 10, BMAP_CENTRE, 8, 12, 8, 12, 0, 0},
                      // An even size: (x, y) is the pixel right of and below the middle.
                      Placement{4, 4, 10, 10, BMAP_CENTRE, 8, 11, 8, 11, 0, 0},
                      Placement{10, 6, -3, -2, 0, 0, 6, 0, 3, 3, 2},
                      Placement{10, 6, 315, 197, 0, 315, 319, 197, 199, 0, 0},
                      Placement{10, 6, 310, 194, 0, 310, 319, 194, 199, 0, 0},
                      Placement{10, 6, 320, 0, 0, 1, 0, 1, 0, 0, 0},
                      Placement{10, 6, 0, 200, 0, 1, 0, 1, 0, 0, 0},
                      Placement{10, 6, -10, 0, 0, 1, 0, 1, 0, 0, 0},
                      Placement{10, 6, 0, -6, 0, 1, 0, 1, 0, 0, 0},
                      Placement{10, 6, -9, -5, 0, 0, 0, 0, 0, 9, 5},
                      // Cut at the top, the bottom cut is measured from row 0 as a
                      // source row count: source rows 50-199 reach screen rows 0-149.
                      Placement{255, 255, -100, -50, 0, 0, 154, 0, 149, 100, 50},
                      Placement{255, 255, 100, 0, 0, 100, 319, 0, 199, 0, 0},
                      Placement{10, 6, 32767, 32767, 0, 1, 0, 1, 0, 0, 0},
                      Placement{10, 6, -32768, -32768, BMAP_CENTRE | BMAP_BASE, 1, 0, 1, 0, 0, 0}));

TEST_F(BlitTest, TheScreenEdgesAreDrawnWhateverTheClipRectangleHolds) {
    setClipRect(100, 100, 101, 101);
    const uint8_t slot = makeTestBitmap(10, 6);
    drawBMap(slot, 0, 0, 0);
    drawBMap(slot, 310, 194, 0);
    EXPECT_EQ(at(0, 0), testPixel(0, 0));
    EXPECT_EQ(at(319, 199), testPixel(9, 5));
    EXPECT_EQ(countNot(0), 2 * 60);
}

TEST_F(BlitTest, ColourZeroIsTransparent) {
    const uint8_t slot = makeTestBitmap(3, 3);
    bmapTable.pixels[slot][4] = 0;  // (1, 1)
    fillFrame(200);
    drawBMap(slot, 50, 60, 0);
    EXPECT_EQ(at(51, 61), 200);
    EXPECT_EQ(at(50, 60), testPixel(0, 0));
    EXPECT_EQ(at(52, 62), testPixel(2, 2));
    EXPECT_EQ(countNot(200), 8);
}

TEST_F(BlitTest, RemappedDrawsTheMapEntryAndTestsTheSourceByte) {
    const uint8_t slot = makeTestBitmap(3, 2);
    bmapTable.pixels[slot][1] = 0;  // (1, 0) transparent
    bmapTable.pixels[slot][5] = 7;  // (2, 1) maps to 0
    uint8_t map[256];
    for (int p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(255 - p);
    map[0] = 99;  // never drawn
    map[7] = 0;
    fillFrame(200);
    drawBMapRemapped(slot, 317, 198, 0, map);
    EXPECT_EQ(at(317, 198), 255 - testPixel(0, 0));
    EXPECT_EQ(at(318, 198), 200);
    EXPECT_EQ(at(319, 198), 255 - testPixel(2, 0));
    EXPECT_EQ(at(317, 199), 255 - testPixel(0, 1));
    EXPECT_EQ(at(318, 199), 255 - testPixel(1, 1));
    EXPECT_EQ(at(319, 199), 0);
    EXPECT_EQ(countNot(200), 5);
}

TEST_F(BlitTest, RemappedHolesAndMapZerosInRowsOfEveryShortWidth) {
    // Rows long and short enough for every part of the row loop: holes
    // keep the frame, a map entry of 0 draws 0.
    uint8_t map[256];
    for (int p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(p % 5 == 0 ? 0 : 255 - p);
    map[0] = 77;  // never drawn
    for (int w = 1; w <= 24; ++w) {
        freeBank();
        const uint8_t slot = makeTestBitmap(w, 2);
        for (int r = 0; r < 2; ++r) {
            for (int c = 1; c < w; c += 3) bmapTable.pixels[slot][r * w + c] = 0;
        }
        fillFrame(200);
        drawBMapRemapped(slot, 40, 50, 0, map);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < w; ++c) {
                const uint8_t src = bmapTable.pixels[slot][r * w + c];
                ASSERT_EQ(at(40 + c, 50 + r), src == 0 ? 200 : map[src]) << "width " << w << " (" << c << ", " << r << ")";
            }
        }
        ASSERT_EQ(countNot(200), 2 * (w - (w + 1) / 3)) << "width " << w;  // all but the holes
    }
}

TEST_F(BlitTest, RemappedPlacesAndCutsLikeThePlainBlitter) {
    const uint8_t slot = makeTestBitmap(10, 6);
    uint8_t identity[256];
    for (int p = 0; p < 256; ++p) identity[p] = static_cast<uint8_t>(p);
    drawBMapRemapped(slot, 2, 3, BMAP_CENTRE | BMAP_BASE, identity);
    // x0 = 2 - 10 = -8, y0 = 3 - 3 - 6 = -6: the whole bitmap is above row 0.
    EXPECT_EQ(countNot(0), 0);
    drawBMapRemapped(slot, -3, -2, 0, identity);
    expectGrid(span(0, 6, 3), span(0, 3, 2));
}

TEST_F(BlitTest, NothingToDrawFrom) {
    const uint8_t slot = makeTestBitmap(4, 4);
    uint8_t map[256] = {};
    for (int16_t bad : {int16_t(1), int16_t(-1), int16_t(255), int16_t(-32768), int16_t(32767)}) {
        drawBMap(bad, 10, 10, 0);
        drawBMapRemapped(bad, 10, 10, 0, map);
    }
    drawBMapRemapped(slot, 10, 10, 0, nullptr);
    uint8_t* frame = backBuffer;
    backBuffer = nullptr;
    drawBMap(slot, 10, 10, 0);
    drawBMapRemapped(slot, 10, 10, 0, map);
    backBuffer = frame;
    EXPECT_EQ(countNot(0), 0);
}

TEST_F(BlitTest, NoPlacementWritesOutsideTheFrame) {
    // The fixture's guards check every byte around the frame at the end.
    const uint8_t big = makeTestBitmap(255, 255);
    const uint8_t small = makeTestBitmap(1, 1);
    uint8_t map[256];
    for (int p = 0; p < 256; ++p) map[p] = static_cast<uint8_t>(p);
    for (int x : {-32768, -300, -255, -128, -1, 0, 1, 160, 318, 319, 320, 500, 32767}) {
        for (int y : {-32768, -300, -255, -1, 0, 1, 100, 198, 199, 200, 500, 32767}) {
            for (int flags = 0; flags < 4; ++flags) {
                for (uint8_t slot : {big, small}) {
                    drawBMap(slot, static_cast<int16_t>(x), static_cast<int16_t>(y),
                             static_cast<int16_t>(flags));
                    drawBMapRemapped(slot, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                     static_cast<int16_t>(flags), map);
                }
            }
        }
    }
    EXPECT_TRUE(guardsIntact());
}

// The row loops take words of eight bytes, gather the last few of a row
// into a short word and store it through a mask where the eight bytes lie
// inside the frame; they must give what the per-pixel rule gives.  The
// rule, pixel by pixel, on a frame of its own: the top-left corner moved
// by the flags (bits 0 and 1 only), source pixel (c, r) at (x0 + c,
// y0 + r), drawn where that is on the screen, its colour (or its map entry)
// not 0 at the source.  A cut at the top or left drops those source rows or
// columns, and the bottom and right cuts are then counted from screen row
// and column 0 in source rows and columns: with the top cut, source rows
// past 199 are not drawn even where the screen would have room for them.
void blitByThePixel(const BMap& b, int x, int y, int flags, const uint8_t* map, uint8_t* frame) {
    int x0 = x;
    int y0 = y;
    if (flags & BMAP_CENTRE) {
        x0 -= b.width / 2;
        y0 -= b.height / 2;
    }
    if (flags & BMAP_BASE) {
        x0 -= b.width / 2;
        y0 -= b.height;
    }
    for (int r = 0; r < b.height; ++r) {
        for (int c = 0; c < b.width; ++c) {
            const int X = x0 + c;
            const int Y = y0 + r;
            if (X < 0 || X >= SCREEN_WIDTH || Y < 0 || Y >= SCREEN_HEIGHT || c >= SCREEN_WIDTH ||
                r >= SCREEN_HEIGHT) {
                continue;
            }
            const uint8_t p = b.pixels[r * b.width + c];
            if (p != 0) {
                frame[Y * SCREEN_WIDTH + X] = map != nullptr ? map[p] : p;
            }
        }
    }
}

TEST_F(BlitTest, RandomDrawsMatchThePerPixelRule) {
    seed = 4242;
    std::vector<uint8_t> want(FRAME_SIZE);
    uint8_t map[256];
    PageEndFrame pageEnd;
    for (int trial = 0; trial < 3000; ++trial) {
        freeBank();
        const int w = 1 + next(next(4) == 0 ? 255 : 40);
        const int h = 1 + next(next(4) == 0 ? 255 : 40);
        const uint8_t slot = newBMap(static_cast<int16_t>(w), static_cast<int16_t>(h));
        // Holes scattered or in runs, so that whole words and short words
        // come out all drawn, all kept and mixed.
        const int holes = next(4);
        for (int k = 0; k < w * h; ++k) {
            const bool hole = holes == 0 ? false : holes == 3 ? (k / 5) % 2 == 0 : next(holes + 1) == 0;
            bmapTable.pixels[slot][k] = static_cast<uint8_t>(hole ? 0 : 1 + next(255));
        }
        for (uint8_t& m : map) {
            m = static_cast<uint8_t>(next(6) == 0 ? 0 : next(256));
        }
        // Mostly near the frame's edges and corners, the last bytes of the
        // frame among them.
        const int x = next(3) == 0 ? next(640) - 200 : (next(2) == 0 ? 0 : SCREEN_WIDTH) + next(2 * w + 1) - w;
        const int y = next(3) == 0 ? next(500) - 150 : (next(2) == 0 ? 0 : SCREEN_HEIGHT) + next(2 * h + 1) - h;
        const int flags = next(4) | (next(2) == 0 ? next(32768) & ~3 : 0);
        const bool remapped = next(2) == 0;
        // A background of noise, so that a transparent byte stored as 0, or
        // a byte past the row changed, shows.
        for (int i = 0; i < FRAME_SIZE; ++i) {
            want[i] = static_cast<uint8_t>(next(256));
        }
        // Every other draw into the frame that ends at a page edge.
        uint8_t* const fixtureFrame = backBuffer;
        if (trial % 2 == 1) {
            backBuffer = pageEnd.frame();
        }
        std::memcpy(backBuffer, want.data(), FRAME_SIZE);
        backBuffer[FRAME_SIZE] = 0;
        if (remapped) {
            drawBMapRemapped(slot, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(flags), map);
        } else {
            drawBMap(slot, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(flags));
        }
        blitByThePixel(getBMap(slot), x, y, flags, remapped ? map : nullptr, want.data());
        const bool same = std::memcmp(backBuffer, want.data(), FRAME_SIZE) == 0;
        const bool spareKept = backBuffer[FRAME_SIZE] == 0;
        backBuffer = fixtureFrame;
        ASSERT_TRUE(same) << "trial " << trial << ": " << w << "x" << h << " at (" << x << ", " << y << ") flags "
                          << flags << (remapped ? " remapped" : " plain");
        ASSERT_TRUE(spareKept) << "trial " << trial;
        ASSERT_TRUE(guardsIntact()) << "trial " << trial;
    }
}

}  // namespace
