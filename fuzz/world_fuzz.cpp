// The world file reader.
#include "fuzz_host.h"
#include "sim/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    const std::string path = fuzzInputFile(data, size, ".dat");
    WorldParams = World{};
    try {
        loadWorld(path.c_str());
    } catch (const ProgramExit&) {
    }
    return 0;
}
