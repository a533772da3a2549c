#include "sim/number_reader.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

enum class Scan { VALUE, END, MISMATCH };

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

// [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa
// digit.  The text taken is the longest that can still begin a real; if it
// is not a whole one (such as "1e" or "-") the read fails after taking it.
Scan scanReal(std::FILE* file, float& value) {
    if (!skipSpace(file)) {
        return Scan::END;
    }
    std::string text;
    int c = std::getc(file);
    if (c == '+' || c == '-') {
        text += static_cast<char>(c);
        c = std::getc(file);
    }
    bool mantissaDigits = false;
    while (isDigit(c)) {
        mantissaDigits = true;
        text += static_cast<char>(c);
        c = std::getc(file);
    }
    if (c == '.') {
        text += '.';
        c = std::getc(file);
        while (isDigit(c)) {
            mantissaDigits = true;
            text += static_cast<char>(c);
            c = std::getc(file);
        }
    }
    bool complete = mantissaDigits;
    if (mantissaDigits && (c == 'e' || c == 'E')) {
        text += 'e';
        c = std::getc(file);
        if (c == '+' || c == '-') {
            text += static_cast<char>(c);
            c = std::getc(file);
        }
        complete = false;
        while (isDigit(c)) {
            complete = true;
            text += static_cast<char>(c);
            c = std::getc(file);
        }
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    if (!complete) {
        return Scan::MISMATCH;
    }
    // The text is plain decimal here, so strtof rounds it once to float.
    value = std::strtof(text.c_str(), nullptr);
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
    }
    return count;
}
