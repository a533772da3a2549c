/*
 * Builds numbered file names and hands them out in rising order, skipping those the caller reports
 * as in use.
 */
#include "frontend/common/output_names.h"

#include <cstdio>

namespace common {

std::string numberedName(std::string_view program, uint32_t number, std::string_view ext) {
    char digits[16];
    // Four is a minimum width: 12 gives "-0012." and 10000 gives "-10000.". The longest,
    // "-4294967295.", needs 13 bytes with its terminator.
    std::snprintf(digits, sizeof digits, "-%04u.", static_cast<unsigned>(number));
    std::string name(program);
    name += digits;
    name += ext;
    return name;
}

uint32_t outputNumber(uint32_t passed) {
    // Comparing before adding keeps the sum from wrapping round to 0.
    return passed < LAST_OUTPUT_NUMBER - FIRST_OUTPUT_NUMBER ? FIRST_OUTPUT_NUMBER + passed : LAST_OUTPUT_NUMBER;
}

std::string takeNumberedName(OutputNumbers& numbers, std::string_view program, std::string_view ext,
                             const std::function<bool(const std::string&)>& inUse) {
    // passed counts up to LAST - FIRST + 1: every number handed out.
    while (numbers.passed <= LAST_OUTPUT_NUMBER - FIRST_OUTPUT_NUMBER) {
        std::string name = numberedName(program, outputNumber(numbers.passed), ext);
        // Counted before inUse is asked, so a refused name is not tried again.
        ++numbers.passed;
        if (!inUse || !inUse(name)) {
            return name;
        }
    }
    return {};
}

}  // namespace common
