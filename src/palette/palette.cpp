#include "palette/palette.h"

#include <cstdio>
#include <string>

#include "platform/pc.h"
#include "util/input_file.h"
#include "util/safe_file.h"

RGB workPalette[PALETTE_ENTRIES];

static_assert(sizeof(workPalette) == PALETTE_BYTES, "the palette is 768 packed bytes");

void setDacEntry(int16_t index, const RGB& colour) {
    pc::outPort(0x3C6, 0xFF);
    pc::outPort(0x3C8, static_cast<uint8_t>(index));
    pc::outPort(0x3C9, colour.red);
    pc::outPort(0x3C9, colour.green);
    pc::outPort(0x3C9, colour.blue);
}

void getDacEntry(int16_t index, RGB& colour) {
    pc::outPort(0x3C6, 0xFF);
    pc::outPort(0x3C7, static_cast<uint8_t>(index));
    colour.red = pc::inPort(0x3C9);
    colour.green = pc::inPort(0x3C9);
    colour.blue = pc::inPort(0x3C9);
}

void loadPaletteToDac() {
    for (int16_t i = 0; i < 255; ++i) {
        setDacEntry(i, workPalette[i]);
    }
}

void loadPaletteRaw(const char* fileName) {
    // Any regular file is read, however long: only its first 768 bytes are.
    std::string message;
    std::FILE* f = openLoaderFile(fileName, "PAL not found!", message);
    if (f == nullptr) {
        std::printf("%s", message.c_str());
        return;
    }
    // One item of 768 bytes: a short file fills what it has.
    std::fread(workPalette, PALETTE_BYTES, 1, f);
    std::fclose(f);
}

void savePaletteRaw(const char* fileName) {
    std::string bytes(reinterpret_cast<const char*>(workPalette), PALETTE_BYTES);
    writeFileSafely(fileName, bytes, "PAL not found!");
}

void savePaletteText(const char* fileName) {
    // The format's line ends are CR LF on every system, so they are written
    // out here rather than left to a text-mode stream.
    std::string text = "NeoPaint Palette File";
    text += "\r\n(C)1992-93 OSCS Software Development, Inc.";
    text += "\r\n256\r\n";
    char line[32];
    for (const RGB& c : workPalette) {
        std::snprintf(line, sizeof line, "%d %d %d\r\n", c.red, c.green, c.blue);
        text += line;
    }
    writeFileSafely(fileName, text, "PAL not found!");
}
