// The PCX reader: any bytes, into a picture block with guard bytes around it.
#include <cstring>

#include "fuzz_host.h"
#include "palette/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    const std::string path = fuzzInputFile(data, size, ".pcx");
    Picture picture{};
    allocPicture(picture);
    if (picture.pixels == nullptr) {
        return 0;
    }
    loadPcx(path.c_str(), picture, static_cast<int16_t>(size & 1));
    // Every palette component is a DAC value.
    for (const RGB& c : picture.palette) {
        if (c.red > 63 || c.green > 63 || c.blue > 63) {
            __builtin_trap();
        }
    }
    freePicture(picture);
    return 0;
}
