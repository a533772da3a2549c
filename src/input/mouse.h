// The mouse, through the resident driver's interrupt 33h.
#pragma once

#include <cstdint>

// Calls driver function fn (0, 1, 2, 3, 11 or 26) and copies its results
// into first, second and third as the function defines; any other number is
// returned as it is, without a driver call.
//   0  third <- buttons; returns -1 with a driver, 0 without
//   1  show cursor, 2 hide cursor; return 1
//   3  first <- x, second <- y, third <- buttons; returns 1
//   11 first <- horizontal, second <- vertical mickeys since the last 11
//      (read and cleared); third untouched; returns 1
//   26 sensitivity from first, second, third; returns 1
int16_t mouseCall(int16_t fn, int16_t& first, int16_t& second, int16_t& third);

// While third is non-zero, reads position and buttons (function 3).
void waitMouseRelease(int16_t& first, int16_t& second, int16_t& third);
