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
    int e = 0;
    const bool bothInFrame = static_cast<unsigned>(x1) < 320u && static_cast<unsigned>(y1) < 200u &&
                             static_cast<unsigned>(x2) < 320u && static_cast<unsigned>(y2) < 200u;
    if (bothInFrame) {
        // Every pixel of the walk lies between the two ends, so none can
        // leave the frame: one write position moved by fixed steps.
        uint8_t* p = destination + y1 * 320 + x1;
        const int rowStep = 320 * yStep;
        if (dy < dx) {
            for (int n = 0; n <= dx; ++n) {
                *p = c;
                e += dy;
                if (e > dx) {
                    e -= dx;
                    p += rowStep;
                }
                p += xStep;
            }
        } else {
            for (int n = 0; n <= dy; ++n) {
                *p = c;
                e += dx;
                if (e > 0) {
                    e -= dy;
                    p += xStep;
                }
                p += rowStep;
            }
        }
        return;
    }
    // Otherwise the walk keeps its column and row beside the write
    // position, so a pixel off the frame is dropped instead of landing in
    // another row or outside the block.
    int x = x1;
    int y = y1;
    auto plot = [&]() {
        if (static_cast<unsigned>(x) < 320u && static_cast<unsigned>(y) < 200u) {
            destination[y * 320 + x] = c;
        }
    };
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
