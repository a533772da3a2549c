// The raw palette reader.
#include <cstring>

#include "fuzz_host.h"
#include "palette/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    const std::string path = fuzzInputFile(data, size, ".pal");
    std::memset(workPalette, 0xAA, sizeof workPalette);
    loadPaletteRaw(path.c_str());
    // Whatever the file held, the table is exactly its first 768 bytes over
    // what stood there before.
    const size_t n = size < 768 ? size : 768;
    if (std::memcmp(workPalette, data, n) != 0) {
        __builtin_trap();
    }
    for (size_t i = n; i < 768; ++i) {
        if (reinterpret_cast<const uint8_t*>(workPalette)[i] != 0xAA) {
            __builtin_trap();
        }
    }
    loadPaletteToDac();
    return 0;
}
