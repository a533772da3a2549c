#include "display/wireframe.h"

#include <cmath>

#include "display/draw.h"
#include "display/graphics.h"
#include "sim/entity.h"
#include "util/extended.h"
#include "util/random.h"
#include "util/vec3.h"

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

// The point's two screen values as renderWireframe forms them in
// Extended, screenValue(project(x - camX, d) + SCREEN_CENTRE_X) and
// screenValue(SCREEN_CENTRE_Y - project(z - camZ, d)) with d = y - camY > 0,
// computed in double where that settles them: each difference is one
// rounding of exact floats, 256 times it exact, the quotient one more, so
// the double and the Extended quotients lie within 3.01 * 2^-53 of each
// other, relatively, and truncate alike wherever the double is farther than
// that from a whole number.  Quotients near a whole number, near the 16-bit
// range's ends or not numbers at all are left to Extended (false).
[[maybe_unused]] bool projectedInDouble(const MassPoint& p, const CameraPosition& camera, int16_t& column, int16_t& row) {
    const double depth = static_cast<double>(p.y) - camera.camY;
    const double across = FOCAL_LENGTH * (static_cast<double>(p.x) - camera.camX) / depth;
    const double up = FOCAL_LENGTH * (static_cast<double>(p.z) - camera.camZ) / depth;
    // Within the range, a truncation to int is the C++ one, toward zero.
    if (!(std::fabs(across) < 30000.0 && std::fabs(up) < 30000.0)) {
        return false;
    }
    const int wholeAcross = static_cast<int>(across);
    const int wholeUp = static_cast<int>(up);
    const double margin = 0x1p-60;
    const double fractionAcross = std::fabs(across - wholeAcross);  // exact
    const double fractionUp = std::fabs(up - wholeUp);
    const double nearAcross = std::fabs(across) * 0x1p-48 + margin;
    const double nearUp = std::fabs(up) * 0x1p-48 + margin;
    if (!(fractionAcross > nearAcross && fractionAcross < 1.0 - nearAcross && fractionUp > nearUp &&
          fractionUp < 1.0 - nearUp)) {
        return false;
    }
    column = static_cast<int16_t>(wholeAcross + SCREEN_CENTRE_X);
    row = static_cast<int16_t>(SCREEN_CENTRE_Y - wholeUp);
    return true;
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
            if constexpr (EXTENDED_IN_SOFTWARE) {
                // y - camY > 0 exactly when y > camY: a difference of two
                // floats rounds to 0 only when they are equal, and keeps its
                // sign (not a number when either is, or both are one infinity).
                if (!(p.y > camera.camY)) {
                    p.screenX = OFF_SCREEN;
                    p.screenY = OFF_SCREEN;
                    continue;
                }
                if (projectedInDouble(p, camera, p.screenX, p.screenY)) {
                    continue;
                }
            }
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
