// The hardware palette (the VGA DAC), the working palette and palette files.
#pragma once

#include <cstdint>

// Three DAC components, each 0-63.
struct RGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_BYTES = 768;

// The working copy of the colour table; written only by loadPaletteRaw.
extern RGB workPalette[PALETTE_ENTRIES];

// Entry index (low 8 bits) of the DAC, through ports 3C6h, 3C8h, 3C9h.
void setDacEntry(int16_t index, const RGB& colour);
// Reads entry index back through ports 3C6h, 3C7h, 3C9h.
void getDacEntry(int16_t index, RGB& colour);
// workPalette entries 0-254 to the DAC; entry 255 keeps its colour.
void loadPaletteToDac();

// 768 raw bytes into workPalette.  A missing file prints "PAL not found!"
// and changes nothing; a short one fills only its beginning, a longer one
// gives only its first 768 bytes.  A name that is not a regular file (a
// FIFO, a device, a directory) is never opened: it prints
// "\ncouldn't read NAME: not a regular file" and changes nothing.
void loadPaletteRaw(const char* fileName);
// workPalette as 768 raw bytes.  Prints "PAL not found!" when the file
// cannot be created, and a short message naming it when it cannot be
// written whole; an existing file is replaced only by a complete new one.
void savePaletteRaw(const char* fileName);
// workPalette as a NeoPaint text palette, CR LF line ends.
void savePaletteText(const char* fileName);
