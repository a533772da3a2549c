// The coprocessor's extended format.  Expressions the simulation and the
// projection form "at extended precision" are computed in this type and
// rounded to float only where the value is stored.
//
// Extended behaves exactly as the x87 does with 64-bit precision control
// and rounding to nearest, on every machine: where long double is that
// format (x86) it is a thin wrapper over long double; elsewhere (aarch64
// and WebAssembly have a 128-bit long double, MSVC and Apple's arm64 a
// 64-bit one) it is an exact software implementation on integers.  The
// CMake option SOFTBODY_SOFT_EXTENDED selects the software type on x86 as
// well, so that it can be checked against the hardware.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && !defined(SOFTBODY_SOFT_EXTENDED)
#include "util/native_extended.h"
using Extended = NativeExtended;
// What `--version` names as the arithmetic the program was built with.
inline constexpr const char* EXTENDED_ARITHMETIC = "x87";
#else
#include "util/soft_extended.h"
using Extended = SoftExtended;
inline constexpr const char* EXTENDED_ARITHMETIC = "software";
#endif
