// The world file reader.
#include "fuzz_host.h"
#include "sim/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    const std::string path = fuzzInputFile(data, size, ".dat");
    WorldParams = World{};
    // A file that opens is always taken; what could be read is set.
    if (!loadWorld(path.c_str()).ok) {
        __builtin_trap();
    }
    return 0;
}
