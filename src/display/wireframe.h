// Perspective projection of the bodies and their springs as lines.
#pragma once

#include <cstdint>

#include "display/camera.h"

constexpr double FOCAL_LENGTH = 256.0;
constexpr int SCREEN_CENTRE_X = 160;
constexpr int SCREEN_CENTRE_Y = 100;
constexpr int16_t OFF_SCREEN = -666;
constexpr uint8_t SPRING_COLOUR = 100;

// Projects every point of every active body through a pinhole at camera,
// looking along +y, into its screenX and screenY:
//   d = y - camY; if d > 0:
//     screenX = trunc(256 (x - camX) / d) + 160
//     screenY = 100 - trunc(256 (z - camZ) / d)
//   else both OFF_SCREEN.
// Then draws every spring whose two ends both lie strictly inside ClipRect
// as a line of SPRING_COLOUR into backBuffer; a spring with an end outside
// is not drawn at all.  A projection beyond the 16-bit range is stored as
// the nearest 16-bit value, outside every clip rectangle.
void renderWireframe(const CameraPosition& camera);

// The inverse-signed variant: d = y + camY, column = trunc(256 (x + camX)
// / d) + 160, row = 100 - trunc(256 (z + camZ) / d), no test on d.  Inside
// ClipRect, writes nextRandom() % 200 straight into video memory at
// row * 320 + column (nothing outside the frame memory).  A projection that
// is not a number (d = 0 with the point on the axis) plots nothing.
void plotProjectedDot(const CameraPosition& camera, float x, float y, float z);
