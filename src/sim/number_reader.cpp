#include "sim/number_reader.h"

#include <cctype>
#include <string>
#include <system_error>

#include <fast_float/fast_float.h>

namespace {

enum class Scan { VALUE, END, MISMATCH, TOO_LONG };

// Skips white space; false when the input ends first.
bool skipSpace(std::FILE* file) {
    int c = std::getc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::getc(file);
    }
    if (c == EOF) {
        return false;
    }
    std::ungetc(c, file);
    return true;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Sign and digits.  Accumulated in 16 bits, wrapping, so a value too large
// for the field keeps its low 16 bits.
Scan scanInteger(std::FILE* file, int16_t& value) {
    if (!skipSpace(file)) {
        return Scan::END;
    }
    int c = std::getc(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = (c == '-');
        c = std::getc(file);
    }
    uint16_t magnitude = 0;
    bool digits = false;
    while (isDigit(c)) {
        digits = true;
        magnitude = static_cast<uint16_t>(magnitude * 10u + static_cast<unsigned>(c - '0'));
        c = std::getc(file);
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    if (!digits) {
        return Scan::MISMATCH;
    }
    if (negative) {
        magnitude = static_cast<uint16_t>(0u - magnitude);
    }
    value = static_cast<int16_t>(magnitude);
    return Scan::VALUE;
}

// The text of a real as it is taken, never more than NUMBER_MAX_CHARS.
struct RealText {
    std::string text;
    bool tooLong = false;

    void take(int c) {
        if (text.size() < static_cast<size_t>(NUMBER_MAX_CHARS)) {
            text += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
};

// [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa
// digit.  The text taken is the longest that can still begin a real; if it
// is not a whole one (such as "1e" or "-") the read fails after taking it.
// A text that grows past NUMBER_MAX_CHARS ends the read at that character.
Scan scanReal(std::FILE* file, float& value) {
    if (!skipSpace(file)) {
        return Scan::END;
    }
    RealText t;
    int c = std::getc(file);
    if (c == '+' || c == '-') {
        t.take(c);
        c = std::getc(file);
    }
    bool mantissaDigits = false;
    while (isDigit(c) && !t.tooLong) {
        mantissaDigits = true;
        t.take(c);
        c = std::getc(file);
    }
    if (c == '.' && !t.tooLong) {
        t.take('.');
        c = std::getc(file);
        while (isDigit(c) && !t.tooLong) {
            mantissaDigits = true;
            t.take(c);
            c = std::getc(file);
        }
    }
    bool complete = mantissaDigits;
    if (mantissaDigits && (c == 'e' || c == 'E') && !t.tooLong) {
        t.take('e');
        c = std::getc(file);
        if ((c == '+' || c == '-') && !t.tooLong) {
            t.take(c);
            c = std::getc(file);
        }
        complete = false;
        while (isDigit(c) && !t.tooLong) {
            complete = true;
            t.take(c);
            c = std::getc(file);
        }
    }
    if (t.tooLong) {
        return Scan::TOO_LONG;
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    if (!complete) {
        return Scan::MISMATCH;
    }
    // The text is plain decimal here.  fast_float takes no leading '+'.
    const std::string& text = t.text;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const fast_float::from_chars_result r = fast_float::from_chars(first, text.data() + text.size(), value);
    // A whole text it does not convert would be a fault of the scan above;
    // out of range, it gives the infinity or the zero it rounds to.
    (void)r;
    return Scan::VALUE;
}

}  // namespace

int readFields(std::FILE* file, const Field* fields, int count) {
    for (int i = 0; i < count; ++i) {
        Scan result;
        if (fields[i].integer != nullptr) {
            int16_t value = 0;
            result = scanInteger(file, value);
            if (result == Scan::VALUE) {
                *fields[i].integer = value;
            }
        } else {
            float value = 0;
            result = scanReal(file, value);
            if (result == Scan::VALUE) {
                *fields[i].real = value;
            }
        }
        if (result == Scan::END) {
            return i == 0 ? READ_END : i;
        }
        if (result == Scan::MISMATCH) {
            return i;
        }
        if (result == Scan::TOO_LONG) {
            return READ_TOO_LONG;
        }
    }
    return count;
}
