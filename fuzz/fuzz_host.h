// The host of the fuzz targets: a program exit becomes an exception that
// the target catches, so one process can try input after input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgramExit {
    int status;
};

// Writes the input to a file of its own and returns its path.
std::string fuzzInputFile(const uint8_t* data, size_t size, const char* suffix);

// Standard output is sent to /dev/null once, so the readers' messages do
// not flood the fuzzer's own report.
void quietStdout();
