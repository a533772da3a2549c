#include "sprites/bank.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/keyboard.h"
#include "platform/pc.h"
#include "util/input_file.h"
#include "util/safe_file.h"

BMapTable bmapTable = {};

BMap getBMap(int16_t slot) {
    if (slot < 0 || slot >= MAX_BMAPS) {
        return {0, 0, nullptr};
    }
    return {bmapTable.size[slot].width, bmapTable.size[slot].height, bmapTable.pixels[slot]};
}

void clearBank() {
    for (int i = 0; i < MAX_BMAPS; ++i) {
        bmapTable.pixels[i] = nullptr;
        bmapTable.size[i] = {0, 0};
    }
}

uint8_t newBMap(int16_t width, int16_t height) {
    int slot = 0;
    while (slot < MAX_BMAPS && bmapTable.pixels[slot] != nullptr) {
        ++slot;
    }
    if (slot == MAX_BMAPS) {
        std::printf("Out of bmap room");
        return NO_BMAP;
    }
    const uint8_t w = static_cast<uint8_t>(width);
    const uint8_t h = static_cast<uint8_t>(height);
    // The DOS program sized the block with a 16-bit product; sizes past 255
    // wrap there and can leave it smaller than the stored sizes say, so the
    // block is never allowed below those.  At least one byte, so that a
    // slot of size 0 still counts as in use.
    std::size_t bytes = static_cast<uint16_t>(width * height);
    if (bytes < static_cast<std::size_t>(w) * h) {
        bytes = static_cast<std::size_t>(w) * h;
    }
    if (bytes == 0) {
        bytes = 1;
    }
    auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (block == nullptr) {
        std::printf("\ncouldn't allocate bmap");
        return NO_BMAP;
    }
    bmapTable.pixels[slot] = block;
    bmapTable.size[slot] = {w, h};
    return static_cast<uint8_t>(slot);
}

void saveBank(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        std::printf("\ncouldn't create ");  // no name: no file can be made
        return;
    }
    std::string bytes(reinterpret_cast<const char*>(bmapTable.size), sizeof bmapTable.size);
    for (int i = 0; i < MAX_BMAPS && bmapTable.pixels[i] != nullptr; ++i) {
        const std::size_t n = static_cast<std::size_t>(bmapTable.size[i].width) * bmapTable.size[i].height;
        bytes.append(reinterpret_cast<const char*>(bmapTable.pixels[i]), n);
    }
    const std::string cannotCreate = std::string("\ncouldn't create ") + fileName;
    writeFileSafely(fileName, bytes, cannotCreate.c_str());
}

namespace {

// The loader's one way out: text mode, the keyboard handler removed, the
// message, status 1.
[[noreturn]] void bankFileFault(const std::string& message) {
    pc::setVideoMode(3);
    setKeyboardHandler(0);
    std::printf("%s", message.c_str());
    std::fflush(stdout);
    pc::exitProgram(1);
}

}  // namespace

void loadBank(const char* fileName) {
    // No name is a file that is not there.  The reads below take at most
    // BANK_FILE_MAX_BYTES whatever the file holds, so only what the name
    // stands for is checked: a FIFO or a device is never opened.
    std::string message;
    std::FILE* f = openLoaderFile(fileName, "Damnit qorv, the file's not here!", message);
    if (f == nullptr) {
        bankFileFault(message);
    }
    if (bmapTable.pixels[0] != nullptr) {
        std::printf("BMaps already exists! Must be deallocated first!");
        std::fclose(f);
        return;
    }
    // A short file fills only the beginning of the size table.
    (void)std::fread(bmapTable.size, 1, sizeof bmapTable.size, f);
    for (int i = 0; i < MAX_BMAPS; ++i) {
        const BMapSize size = bmapTable.size[i];
        const uint8_t slot = newBMap(size.width, size.height);
        // In an empty bank newBMap takes slot i.  Should the bank not be
        // empty after all (only slot 0 is tested), the block read into is
        // the one just made for it, never an older block of another size.
        if (slot != i) {
            if (slot != NO_BMAP) {
                std::free(bmapTable.pixels[slot]);
                bmapTable.pixels[slot] = nullptr;
                bmapTable.size[slot] = {0, 0};
            }
            break;
        }
        const std::size_t n = static_cast<std::size_t>(size.width) * size.height;
        if (n == 0 || std::fread(bmapTable.pixels[i], 1, n, f) != n) {
            std::free(bmapTable.pixels[i]);
            bmapTable.pixels[i] = nullptr;
            bmapTable.size[i] = {0, 0};
            break;
        }
    }
    std::fclose(f);
}

void freeBank() {
    for (int i = 0; i < MAX_BMAPS; ++i) {
        std::free(bmapTable.pixels[i]);
        bmapTable.pixels[i] = nullptr;
        bmapTable.size[i] = {0, 0};
    }
}
