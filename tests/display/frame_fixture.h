// The guarded back buffer, and helpers that list the pixels a routine drew.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "display/graphics.h"
#include "support/guarded_frame.h"

using Pixel = std::pair<int, int>;
using Pixels = std::vector<Pixel>;

class FrameTest : public GuardedFrameTest {
protected:
    // Every non-zero pixel, in row-major order.
    Pixels drawn() const {
        Pixels p;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                if (at(x, y) != 0) {
                    p.push_back({x, y});
                }
            }
        }
        return p;
    }

    // The expected pixels put in the same order as drawn(), repeats merged.
    static Pixels sorted(Pixels p) {
        std::sort(p.begin(), p.end(), [](const Pixel& a, const Pixel& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        p.erase(std::unique(p.begin(), p.end()), p.end());
        return p;
    }
    static Pixels inFrameOnly(const Pixels& p) {
        Pixels out;
        for (const Pixel& q : p) {
            if (q.first >= 0 && q.first < SCREEN_WIDTH && q.second >= 0 && q.second < SCREEN_HEIGHT) {
                out.push_back(q);
            }
        }
        return out;
    }
    // The rows y1..y2 and columns x1..x2 of a filled rectangle.
    static Pixels block(int x1, int y1, int x2, int y2) {
        Pixels p;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                p.push_back({x, y});
            }
        }
        return p;
    }
};
