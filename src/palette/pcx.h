// Full-screen PCX pictures: 320x200, one byte per pixel, run-length
// encoded, a 256-colour palette in the file's last 768 bytes.
#pragma once

#include <cstdint>

#include "palette/palette.h"

constexpr int PCX_HEADER_BYTES = 128;
// 64000 picture bytes and the one extra byte the decoder can produce (the
// palette marker of a well-formed file lands there); it is never shown.
constexpr int PICTURE_BLOCK_SIZE = 64001;

struct Picture {
    uint8_t header[PCX_HEADER_BYTES];  // the file's first 128 bytes, not interpreted
    RGB palette[PALETTE_ENTRIES];      // the file's palette shifted right by 2 (0-63)
    uint8_t* pixels;                   // PICTURE_BLOCK_SIZE bytes, rows of 320 from the top left
};

// Takes a PICTURE_BLOCK_SIZE-byte pixel block, cleared to 0.  On failure
// prints "\ncouldn't allocate screen buffer" and leaves pixels null.
void allocPicture(Picture& picture);

// Gives the pixel block back and sets pixels to null.
void freePicture(Picture& picture);

// Reads a PCX file into the picture: the header, the pixels and the
// palette; with a non-zero flag also sends all 256 palette entries to the
// DAC.  The image data is decoded until the byte count passes 64000: a byte
// of C0h or more is a run (that many minus C0h copies of the next byte),
// any other byte is itself; a run that would pass the block's end is cut
// there, and every read past the end of the file gives 255.  The palette is
// the last 768 bytes of the file whatever comes before (a file shorter than
// that gives the palette from where the decoding stopped).  Nothing in the
// header is checked.  A missing file prints "Pcx not found!" and changes
// nothing; a name that is not a regular file (a FIFO, a device, a
// directory) is never opened, prints "\ncouldn't read NAME: not a regular
// file" and changes nothing; a picture without a pixel block is left as it
// is.
void loadPcx(const char* fileName, Picture& picture, int16_t flag);

// The first 64000 bytes of the pixel block into the back buffer; the frame
// is not presented.  Nothing without a back buffer or a pixel block.
void showPicture(const Picture& picture);

// allocPicture, loadPcx, showPicture and freePicture on a record of its own.
// When the block cannot be had, returns after the allocation message.
void showPcxFile(const char* fileName, int16_t flag);
