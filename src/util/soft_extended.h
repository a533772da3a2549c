// The x87's 80-bit extended format in software, for machines whose long
// double is some other format (aarch64 and WebAssembly: 128-bit; MSVC and
// Apple's arm64: 64-bit).  Every operation gives the bits the x87 gives with
// 64-bit precision control and rounding to nearest, ties to even (the state
// every x86 program starts in), so a run computes the same numbers on every
// machine.
//
// Layout, as the x87 stores it: a sign, a 15-bit exponent biased by 16383,
// and a 64-bit significand whose top bit (the integer bit) is explicit.
//   exponent 1..7FFEh, integer bit 1:  normal,   sig * 2^(exp - 16383 - 63)
//   exponent 0,        integer bit 0:  denormal, sig * 2^(1 - 16383 - 63)
//   exponent 7FFFh,    sig 8000...0:   infinity
//   exponent 7FFFh,    other sigs:     NaN; bit 62 set is quiet
// Only integer arithmetic is used: 64-bit significands, 128-bit products,
// quotients and square roots, each result rounded once from its exact value
// (or from enough of it and a sticky bit), never through a wider format.
//
// The type and its operations are in util/x87/ (extended80.h says which
// file holds what); this header is the whole of it.  The common case of the
// sum, the product and the float conversions, normal numbers in and out,
// is inline; everything else is in the library.
#pragma once

#include "util/x87/extended80.h"
#include "util/x87/round_pack.h"
#include "util/x87/add.h"
#include "util/x87/multiply.h"
#include "util/x87/convert.h"
