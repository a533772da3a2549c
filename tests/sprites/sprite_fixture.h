// Shared by the sprite tests: an empty bank, and a back buffer with guard
// bytes on both sides so that a write outside the frame shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "support/guarded_frame.h"

class SpriteTest : public GuardedFrameTest {
protected:
    void SetUp() override {
        GuardedFrameTest::SetUp();
        freeBank();
    }
    void TearDown() override {
        GuardedFrameTest::TearDown();
        freeBank();
    }

    // The random draws' generator (the C library's sample LCG), seeded by
    // each test so that a failing trial can be replayed.
    uint32_t seed = 1;
    int next(int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    }
    // The pixels of slot's w x h bitmap: one in four transparent, the rest
    // any other index.
    void randomPixels(uint8_t slot, int w, int h) {
        for (int k = 0; k < w * h; ++k) {
            bmapTable.pixels[slot][k] = static_cast<uint8_t>(next(4) == 0 ? 0 : 1 + next(255));
        }
    }

    void fillFrame(uint8_t v) { std::memset(backBuffer, v, FRAME_SIZE); }
    int countNot(uint8_t v) const {
        int n = 0;
        for (int i = 0; i < FRAME_SIZE; ++i) {
            n += backBuffer[i] != v;
        }
        return n;
    }

    // A w x h bitmap whose pixel (c, r) is 1 + 16r + c (never 0 for the
    // small sizes used).
    static uint8_t testPixel(int c, int r) { return static_cast<uint8_t>(1 + 16 * r + c); }
    static uint8_t makeTestBitmap(int w, int h) {
        const uint8_t slot = newBMap(static_cast<int16_t>(w), static_cast<int16_t>(h));
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                bmapTable.pixels[slot][r * w + c] = testPixel(c, r);
            }
        }
        return slot;
    }

    // Screen column -> source column and screen row -> source row; every
    // frame pixel on both lists must show that source pixel, every other
    // pixel must still be `background`.
    using Map = std::vector<std::pair<int, int>>;
    void expectGrid(const Map& columns, const Map& rows, uint8_t background = 0) {
        int srcCol[SCREEN_WIDTH];
        int srcRow[SCREEN_HEIGHT];
        for (int& c : srcCol) c = -1;
        for (int& r : srcRow) r = -1;
        for (auto [screen, src] : columns) srcCol[screen] = src;
        for (auto [screen, src] : rows) srcRow[screen] = src;
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const uint8_t want =
                    srcCol[x] >= 0 && srcRow[y] >= 0 ? testPixel(srcCol[x], srcRow[y]) : background;
                if (at(x, y) != want && wrong++ < 8) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(at(x, y))
                                  << ", want " << int(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Consecutive screen positions from `first`, showing the listed sources.
    static Map run(int first, std::vector<int> sources) {
        Map m;
        for (int s : sources) m.push_back({first++, s});
        return m;
    }
    static Map span(int first, int last, int srcFirst) {
        Map m;
        for (int i = first; i <= last; ++i) m.push_back({i, srcFirst + i - first});
        return m;
    }
};
