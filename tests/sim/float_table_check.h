// The float table (tests/sim/float_table.txt, scripts/make_float_table.py):
// every decimal text in it read by the number reader, against the float it
// must round to.  Shared by the native test and the module's build, which
// runs it under Node's WASI (float_table_main.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/number_reader.h"

struct FloatTableResult {
    int texts = 0;                    // the texts read
    std::vector<std::string> faults;  // one line for each read wrong
};

inline std::string hexBits(uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(bits));
    return text;
}

inline FloatTableResult checkFloatTable(const char* path) {
    FloatTableResult r;
    std::FILE* table = std::fopen(path, "r");
    if (table == nullptr) {
        r.faults.push_back(std::string(path) + ": cannot be read");
        return r;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, table) != nullptr) {
        char* space = std::strchr(line, ' ');
        if (line[0] == '#' || space == nullptr) {
            continue;
        }
        *space = '\0';
        const auto want = static_cast<uint32_t>(std::strtoul(space + 1, nullptr, 16));
        // The text alone, as a file: the reader takes a stream.
        std::FILE* text = fmemopen(line, std::strlen(line), "r");
        float value = 0;
        const Field field[] = {realField(value)};
        const int read = text != nullptr ? readFields(text, field, 1) : 0;
        if (text != nullptr) {
            std::fclose(text);
        }
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        ++r.texts;
        if (read != 1 || bits != want) {
            r.faults.push_back(std::string(line) + ": read as " + hexBits(bits) + ", not " + hexBits(want));
        }
    }
    std::fclose(table);
    return r;
}
