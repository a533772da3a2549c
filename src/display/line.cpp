#include "display/draw.h"

void drawLine(uint32_t p1, uint32_t p2, int16_t colour, uint8_t* destination) {
    if (destination == nullptr) {
        return;
    }
    const int x1 = static_cast<int16_t>(p1 & 0xFFFF);
    const int y1 = static_cast<int16_t>(p1 >> 16);
    const int x2 = static_cast<int16_t>(p2 & 0xFFFF);
    const int y2 = static_cast<int16_t>(p2 >> 16);
    const uint8_t c = static_cast<uint8_t>(colour);

    int dx = x2 - x1;
    int dy = y2 - y1;
    int xStep = 1;
    int yStep = 1;
    if (dx < 0) {
        xStep = -1;
        dx = -dx;
    }
    if (dy < 0) {
        yStep = -1;
        dy = -dy;
    }
    // The walk keeps its column and row beside the write position, so a
    // pixel off the frame is dropped instead of landing in another row or
    // outside the block.
    int x = x1;
    int y = y1;
    auto plot = [&]() {
        if (static_cast<unsigned>(x) < 320u && static_cast<unsigned>(y) < 200u) {
            destination[y * 320 + x] = c;
        }
    };
    int e = 0;
    if (dy < dx) {
        for (int n = 0; n <= dx; ++n) {
            plot();
            e += dy;
            if (e > dx) {
                e -= dx;
                y += yStep;
            }
            x += xStep;
        }
    } else {
        for (int n = 0; n <= dy; ++n) {
            plot();
            e += dx;
            if (e > 0) {
                e -= dy;
                x += xStep;
            }
            y += yStep;
        }
    }
}
