// The bank file reader, then every slot it made drawn by every blitter.
#include "display/graphics.h"
#include "fuzz_host.h"
#include "sprites/bank.h"
#include "sprites/blit.h"
#include "sprites/transform.h"
#include "sprites/trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    // The back buffer outlives a call, so its null test makes the tables and clip bounds a
    // one-time setup too.
    if (backBuffer == nullptr) {
        allocBackBuffer();
        buildTrigTables();
        setClipRect(0, 0, 319, 199);
    }
    const std::string path = fuzzInputFile(data, size, ".bnk");
    freeBank();
    try {
        loadBank(path.c_str());
    } catch (const ProgramExit&) {
        __builtin_trap();  // the file is there, so the program must not end
    }
    static uint8_t remap[256];
    for (int i = 0; i < 256; ++i) {
        remap[i] = static_cast<uint8_t>(255 - i);
    }
    // The input's length picks the position: x from -40 to 359, y from -30 to 229, so bitmaps can
    // cross the frame's edges; 450 bytes give (10, 160).
    const int16_t x = static_cast<int16_t>(size % 400) - 40;
    const int16_t y = static_cast<int16_t>(size % 260) - 30;
    // The first null slot ends the walk, so a bitmap after a gap is not drawn.
    for (int16_t slot = 0; slot < MAX_BMAPS && bmapTable.pixels[slot] != nullptr; ++slot) {
        drawBMap(slot, x, y, 0);
        drawBMap(slot, x, y, BMAP_CENTRE);
        drawBMapRemapped(slot, x, y, BMAP_BASE, remap);
        drawBMapScaled(slot, static_cast<int16_t>(64 + size % 700), x, y);
        drawBMapRotated(slot, x, y, static_cast<int16_t>(size % 1921), static_cast<int16_t>(size & 3));
    }
    freeBank();
    return 0;
}
