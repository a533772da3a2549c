// The names of the files a front end saves of its own accord (F12's
// screenshots, Alt+F12's recordings): NAME-NNNN.EXT, NAME the program's,
// numbered from 0001 in the order asked for, with a fifth digit and more
// past 9999 (NAME-10000.EXT), up to 4294967295.  Each kind of file (each
// extension) counts on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace common {

constexpr uint32_t FIRST_OUTPUT_NUMBER = 1;
constexpr uint32_t LAST_OUTPUT_NUMBER = UINT32_MAX;

// NAME-NNNN.EXT (four digits at the least).
std::string numberedName(std::string_view program, uint32_t number, std::string_view ext);

// The number of the name after `passed` names have been handed out or
// skipped: FIRST_OUTPUT_NUMBER + passed, LAST_OUTPUT_NUMBER at the most.
uint32_t outputNumber(uint32_t passed);

// One kind of file's count.
struct OutputNumbers {
    uint32_t passed = 0;  // names handed out, or skipped as in use
};

// The next name of the count that inUse does not refuse (the window: a file
// of that name is in its directory already), moving the count past it and
// past those refused, so that no name in use is ever given; "" once every
// number to the last is taken.  No inUse: every name is free.
std::string takeNumberedName(OutputNumbers& numbers, std::string_view program, std::string_view ext,
                             const std::function<bool(const std::string&)>& inUse = {});

}  // namespace common
