// Formatted input of decimal numbers from a text file, as the body and
// world files are read: each value is preceded by any white space.
//
// The rules are those of the standard formatted reader, with the number
// syntax of the DOS-era one: an integer is an optional sign and decimal
// digits; a real is an optional sign, digits with an optional decimal point
// and fraction (at least one digit in all), and an optional exponent.  No
// "inf", "nan" or hexadecimal forms.  A read stops at the first character
// that cannot continue its number; when what it took is not a whole number
// the read fails there (a matching failure), and it stays failed: later
// reads of the same file meet the same character.
//
// A real is rounded to float by a correctly rounding conversion of the
// project's own (fast_float), not the C library's, so that every build
// reads the same text as the same float.  A real's text is at most
// NUMBER_MAX_CHARS characters: every float, and every midpoint between two
// floats, is written exactly in fewer (a sign, "0." and 150 decimals at the
// most), so a longer text says nothing a shorter one could not, and no
// number makes the reader keep more than that.
#pragma once

#include <cstdint>
#include <cstdio>

// One value of a read: exactly one of the two targets is set.
struct Field {
    int16_t* integer;  // stored as the low 16 bits of the value, signed
    float* real;       // rounded once from its decimal text to float
};

constexpr Field integerField(int16_t& target) { return {&target, nullptr}; }
constexpr Field realField(float& target) { return {nullptr, &target}; }

// The result of a read: READ_END when the input ended before the first
// value could be converted, otherwise how many values were converted and
// stored, in order (fewer than count after a matching failure or when the
// input ends part way).  Values not converted keep their contents.
constexpr int READ_END = -1;

// The result of a read that met a real of more than NUMBER_MAX_CHARS
// characters: nothing more is read, the values before it are stored.  The
// loaders turn the file away with NUMBER_TOO_LONG.
constexpr int READ_TOO_LONG = -2;
constexpr int NUMBER_MAX_CHARS = 256;
constexpr const char* NUMBER_TOO_LONG = "a number longer than 256 characters";

int readFields(std::FILE* file, const Field* fields, int count);
