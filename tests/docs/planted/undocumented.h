// A header with a function and a global the reference does not name, and
// one it does (fillRect, as the reference spells it there, is outside any
// namespace: planted::fillRect is not it).
#pragma once

#include <cstdint>

namespace planted {

void drawStar(int16_t x, int16_t y, int16_t colour);
extern int starCount;

}  // namespace planted

void fillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
