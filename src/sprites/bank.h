// The bitmap bank: 255 numbered sprite slots and the bank file.
//
// The bank is two parallel tables: the size table (width and height of
// each slot, 510 bytes, exactly the bytes that open a bank file) and the
// pointer table (each slot's pixel block, null when the slot is free).
// Pixel (c, r) of a slot is byte r * width + c of its block; colour 0 is
// transparent in every blitter.
//
// Bank file: the 510-byte size table, then the pixel blocks of slots 0, 1,
// 2, ... back to back, as far as the first free slot.  No header, no count.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_BMAPS = 255;
constexpr uint8_t NO_BMAP = 255;

struct BMapSize {
    uint8_t width;
    uint8_t height;
};

struct BMapTable {
    BMapSize size[MAX_BMAPS];    // byte 2i = width of slot i, byte 2i + 1 = its height
    uint8_t* pixels[MAX_BMAPS];  // null: the slot is free
};
static_assert(sizeof(BMapSize[MAX_BMAPS]) == 510, "the size table is the bank file's first 510 bytes");

// The longest bank file that means anything: the size table and 255 full
// blocks of 255 x 255.  Nothing after that is ever read.
constexpr std::size_t BANK_FILE_MAX_BYTES =
    sizeof(BMapSize[MAX_BMAPS]) + static_cast<std::size_t>(MAX_BMAPS) * 255 * 255;
static_assert(BANK_FILE_MAX_BYTES == 16581885, "510 + 255 * 65025");

// All zero at program start.
extern BMapTable bmapTable;

// One slot as the blitters read it.
struct BMap {
    uint8_t width;
    uint8_t height;
    const uint8_t* pixels;
};

// The slot's sizes and block; (0, 0, null) for a number outside 0-254.
BMap getBMap(int16_t slot);

// Every pointer null, every size (0, 0).  Frees nothing: the blocks the
// slots held are forgotten.
void clearBank();

// Takes the lowest free slot, gives it a zeroed block and the low 8 bits of
// width and height as its sizes, and returns its number.  The block holds
// width * height bytes formed in 16-bit arithmetic (what a caller may write
// into), and never fewer than the stored width * height (what the blitters
// and saveBank read).  A full bank prints "Out of bmap room" and returns
// NO_BMAP; a block the heap cannot supply prints "\ncouldn't allocate bmap"
// and returns NO_BMAP; either way nothing changes.
uint8_t newBMap(int16_t width, int16_t height);

// Writes the size table, then the blocks of slots 0, 1, 2, ... up to the
// first free slot.  The file is written beside its name and renamed over it
// when complete, so a failure leaves an existing file as it was; it prints
// "\ncouldn't create <name>" or "\ncouldn't write <name>".
void saveBank(const char* fileName);

// Reads a bank file into an empty bank.  A missing file: text mode, the
// keyboard handler removed, "Damnit qorv, the file's not here!" and the
// program ends with status 1.  A name that is not a regular file (a FIFO,
// a device, a directory) is never opened and ends the program the same way
// with "\ncouldn't read NAME: not a regular file".  Slot 0 in use: prints "BMaps already exists!
// Must be deallocated first!" and changes nothing.  Otherwise the size table
// takes the file's first 510 bytes (a shorter file leaves the rest as it
// was), then slots 0, 1, 2, ... are made and filled in turn until a block
// cannot be read whole; that slot is released and left (0, 0), the ones
// before it stay loaded.  A size of 0 counts as a block not read whole.
void loadBank(const char* fileName);

// Releases every block; every pointer null, every size (0, 0).
void freeBank();
