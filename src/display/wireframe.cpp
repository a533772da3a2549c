#include "display/wireframe.h"

#include <cmath>

#include "display/draw.h"
#include "display/graphics.h"
#include "sim/entity.h"
#include "util/extended.h"
#include "util/random.h"

namespace {

// trunc toward zero, then into 16 bits: a value beyond the range (a point
// just in front of the camera plane) saturates, which keeps it outside
// every clip rectangle; one that is not a number is OFF_SCREEN.
int16_t screenValue(Extended v) {
    if (isnan(v)) {
        return OFF_SCREEN;
    }
    if (v >= 32767) {
        return 32767;
    }
    if (v <= -32768) {
        return -32768;
    }
    return static_cast<int16_t>(v);
}

// 256 * (difference) / depth, formed in that order, truncated.
Extended project(Extended difference, Extended depth) {
    return trunc(FOCAL_LENGTH * difference / depth);
}

bool inside(int16_t x, int16_t y) {
    return ClipRect.left < x && x < ClipRect.right && ClipRect.top < y && y < ClipRect.bottom;
}

}  // namespace

void renderWireframe(const CameraPosition& camera) {
    for (int16_t slot = 0; slot < MAX_ENTITIES; ++slot) {
        Entity& e = entityTable[slot];
        if (e.numPoints <= 0 || e.points == nullptr) {
            continue;
        }
        for (int16_t i = 0; i < e.numPoints; ++i) {
            MassPoint& p = e.points[i];
            const Extended d = static_cast<Extended>(p.y) - camera.camY;
            if (d > 0) {
                p.screenX = screenValue(project(static_cast<Extended>(p.x) - camera.camX, d) + SCREEN_CENTRE_X);
                p.screenY = screenValue(SCREEN_CENTRE_Y - project(static_cast<Extended>(p.z) - camera.camZ, d));
            } else {
                p.screenX = OFF_SCREEN;
                p.screenY = OFF_SCREEN;
            }
        }
        if (e.springs == nullptr || backBuffer == nullptr) {
            continue;
        }
        for (int16_t i = 0; i < e.numSprings; ++i) {
            const Spring& s = e.springs[i];
            if (s.p0 < 0 || s.p0 >= e.numPoints || s.p1 < 0 || s.p1 >= e.numPoints) {
                continue;
            }
            const MassPoint& a = e.points[s.p0];
            const MassPoint& b = e.points[s.p1];
            if (inside(a.screenX, a.screenY) && inside(b.screenX, b.screenY)) {
                drawLine(packPoint(a.screenX, a.screenY), packPoint(b.screenX, b.screenY), SPRING_COLOUR,
                         backBuffer);
            }
        }
    }
}

void plotProjectedDot(const CameraPosition& camera, float x, float y, float z) {
    const Extended d = static_cast<Extended>(y) + camera.camY;
    const Extended across = project(static_cast<Extended>(x) + camera.camX, d);
    const Extended up = project(static_cast<Extended>(z) + camera.camZ, d);
    if (isnan(across) || isnan(up)) {
        return;
    }
    const int16_t column = screenValue(across + SCREEN_CENTRE_X);
    const int16_t row = screenValue(SCREEN_CENTRE_Y - up);
    if (!inside(column, row)) {
        return;
    }
    const uint8_t colour = static_cast<uint8_t>(nextRandom() % 200);
    // A clip rectangle wider than the screen may reach past the frame
    // memory; such a dot is dropped.
    const int32_t offset = static_cast<int32_t>(row) * SCREEN_WIDTH + column;
    if (offset >= 0 && offset < FRAME_SIZE) {
        videoMemory[offset] = colour;
    }
}
