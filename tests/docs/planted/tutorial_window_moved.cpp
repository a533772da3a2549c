// The tutorial's first example with its rectangle one column narrower: its
// frame must not pass for the picture the tutorial shows.
#include "softkit/softkit.h"

void start() {
    setDacEntry(1, {63, 40, 0});  // colour 1 is orange: components 0-63
}

bool frame(uint32_t) {
    fillRect(61, 50, 259, 149, 1);  // corners inclusive
    return true;                    // false ends the run after this frame
}

int main(int argc, char** argv) {
    return softkit::run(argc, argv, {.name = "hello", .start = start, .frame = frame});
}
