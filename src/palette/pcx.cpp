#include "palette/pcx.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "display/graphics.h"
#include "util/input_file.h"

namespace {

// Bytes of an open file one at a time, through a block buffer of our own so
// that a byte costs a compare and a load.  Every read past the end of the
// file gives 255.
struct ByteReader {
    std::FILE* file;
    size_t pos = 0;
    size_t len = 0;
    bool ended = false;
    uint8_t buffer[8192];

    explicit ByteReader(std::FILE* f) : file(f) {}

    uint8_t next() {
        if (pos == len && !refill()) {
            return 255;
        }
        return buffer[pos++];
    }

    bool refill() {
        if (ended) {
            return false;
        }
        len = std::fread(buffer, 1, sizeof buffer, file);
        pos = 0;
        if (len == 0) {
            ended = true;
            return false;
        }
        return true;
    }

    // Moves to an absolute offset; false (and no move) when the stream
    // cannot seek there.
    bool seekTo(long offset) {
        if (std::fseek(file, offset, SEEK_SET) != 0) {
            return false;
        }
        pos = 0;
        len = 0;
        ended = false;
        return true;
    }
};

// The file's size, or -1 when the stream cannot tell; leaves it at the start.
long fileSize(std::FILE* f) {
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
    }
    std::rewind(f);
    return size;
}

}  // namespace

void allocPicture(Picture& picture) {
    picture.pixels = new (std::nothrow) uint8_t[PICTURE_BLOCK_SIZE];
    if (picture.pixels == nullptr) {
        std::printf("\ncouldn't allocate screen buffer");
        return;
    }
    // Cleared, so that a picture whose file was never read shows black
    // rather than whatever the heap held.
    std::memset(picture.pixels, 0, PICTURE_BLOCK_SIZE);
}

void freePicture(Picture& picture) {
    delete[] picture.pixels;
    picture.pixels = nullptr;
}

void loadPcx(const char* fileName, Picture& picture, int16_t flag) {
    // The decoder reads at most the header, two bytes a pixel and the
    // palette, so a regular file of any size is safe to open; anything else
    // (a FIFO, a device, a directory) is refused before it is opened.
    std::string message;
    std::FILE* f = openLoaderFile(fileName, "Pcx not found!", message);
    if (f == nullptr) {
        std::printf("%s", message.c_str());
        return;
    }
    if (picture.pixels == nullptr) {
        std::fclose(f);
        return;
    }
    const long size = fileSize(f);
    ByteReader in(f);

    for (uint8_t& b : picture.header) {
        b = in.next();
    }

    // Image data: runs and literals until the count passes 64000.  The
    // marker byte of a well-formed file is one more literal and lands in
    // byte 64000; a run is cut at the end of the block.
    uint8_t* out = picture.pixels;
    int n = 0;
    while (n <= PICTURE_BLOCK_SIZE - 1) {
        const uint8_t b = in.next();
        if (b >= 0xC0) {
            const int count = b - 0xC0;
            const uint8_t value = in.next();
            const int room = PICTURE_BLOCK_SIZE - n;
            std::memset(out + n, value, static_cast<size_t>(count < room ? count : room));
            n += count;
        } else {
            out[n++] = b;
        }
    }

    // The palette is the last 768 bytes.  A shorter file cannot be sought
    // that far back, and the stream stays where decoding left it.
    if (size >= PALETTE_BYTES) {
        in.seekTo(size - PALETTE_BYTES);
    }
    for (RGB& c : picture.palette) {
        c.red = static_cast<uint8_t>(in.next() >> 2);
        c.green = static_cast<uint8_t>(in.next() >> 2);
        c.blue = static_cast<uint8_t>(in.next() >> 2);
    }
    std::fclose(f);

    if (flag != 0) {
        for (int16_t i = 0; i < PALETTE_ENTRIES; ++i) {
            setDacEntry(i, picture.palette[i]);
        }
    }
}

void showPicture(const Picture& picture) {
    if (backBuffer == nullptr || picture.pixels == nullptr) {
        return;
    }
    std::memcpy(backBuffer, picture.pixels, FRAME_SIZE);
}

void showPcxFile(const char* fileName, int16_t flag) {
    static Picture shown;
    allocPicture(shown);
    if (shown.pixels == nullptr) {
        return;
    }
    loadPcx(fileName, shown, flag);
    showPicture(shown);
    freePicture(shown);
}
