#include "frontend/common/output_names.h"

#include <cstdio>

namespace common {

std::string numberedName(std::string_view program, uint32_t number, std::string_view ext) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "-%04u.", static_cast<unsigned>(number));
    std::string name(program);
    name += digits;
    name += ext;
    return name;
}

uint32_t outputNumber(uint32_t passed) {
    return passed < LAST_OUTPUT_NUMBER - FIRST_OUTPUT_NUMBER ? FIRST_OUTPUT_NUMBER + passed : LAST_OUTPUT_NUMBER;
}

std::string takeNumberedName(OutputNumbers& numbers, std::string_view program, std::string_view ext,
                             const std::function<bool(const std::string&)>& inUse) {
    for (;;) {
        const uint32_t number = outputNumber(numbers.passed);
        std::string name = numberedName(program, number, ext);
        if (number < LAST_OUTPUT_NUMBER) {
            ++numbers.passed;
        }
        if (number == LAST_OUTPUT_NUMBER || !inUse || !inUse(name)) {
            return name;
        }
    }
}

}  // namespace common
