// bmaptool: look into, build and take apart bitmap bank files.
//
//   bmaptool list BANK
//   bmaptool pack BANK PALETTE IMAGE.png...
//   bmaptool unpack BANK PALETTE DIR
//
// PALETTE is a raw 768-byte palette (256 entries of 6-bit red, green,
// blue).  pack appends each image to BANK (made when missing) in the next
// free slot; pixels with alpha below 128 become colour 0, the transparent
// colour, the others the nearest palette entry.  unpack writes each slot
// in use as DIR/bmapNNN.png, 8-bit paletted, colour 0 transparent.
// Bad arguments or files end the program with one line on standard error
// and status 2; so does an input that is not a regular file (a FIFO, a
// device, a directory) or is larger than its kind can be (a bank of more
// than BANK_FILE_MAX_BYTES, a palette of more than 768 bytes, a PNG of more
// than PNG_FILE_MAX_BYTES or with a side over 255 pixels).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/common/finish.h"
#include "palette/colour.h"
#include "palette/palette.h"
#include "png_io.h"
#include "sprites/bank.h"
#include "util/input_file.h"
#include "util/safe_file.h"

#ifndef BMAPTOOL_VERSION
#define BMAPTOOL_VERSION "unknown"
#endif

namespace {

constexpr int BAD_INPUT = 2;

[[noreturn]] void fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "bmaptool: %s\n", message.c_str());
    std::exit(BAD_INPUT);
}

constexpr const char* USAGE = "usage: bmaptool list BANK | pack BANK PALETTE IMAGE.png... | unpack BANK PALETTE DIR";

[[noreturn]] void usage() { fail(USAGE); }

// --help: the usage and what each command does, on standard output.
void printHelp() {
    std::printf(
        "%s\n"
        "       bmaptool --help | --version\n"
        "\n"
        "Looks into, builds and takes apart the bitmap bank files of the softbody\n"
        "toolkit (255 slots of at most 255x255 pixels, colour 0 transparent).\n"
        "\n"
        "  list BANK                        each slot in use: number, width, height,\n"
        "                                   opaque pixels\n"
        "  pack BANK PALETTE IMAGE.png...   each PNG into the next free slot, colours\n"
        "                                   matched onto PALETTE (768 raw bytes, 0-63),\n"
        "                                   alpha below 128 becomes colour 0\n"
        "  unpack BANK PALETTE DIR          each slot to DIR/bmapNNN.png, 8-bit paletted\n"
        "  --help, -h                       this text\n"
        "  --version, -V                    the program's name and version\n"
        "\n"
        "Exit status: 0 done, 2 bad usage or a file that could not be read, used or\n"
        "written (one line on standard error).\n",
        USAGE);
}

// The whole of an input file, at most maxBytes of it: anything that is not
// a regular file, or holds more, is refused before it is read.
bool readWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error) {
    InputCheck check;
    if (readInputFile(path, maxBytes, bytes, check)) {
        return true;
    }
    error = describeInputFault(path, check, maxBytes);
    return false;
}

// The bank file is checked before the library's loader sees it: the loader
// trusts its input (a missing file ends the program, a short one loads
// what it can), while the tool refuses anything that is not a whole bank.
void loadWholeBank(const std::string& path) {
    std::string bytes;
    std::string error;
    if (!readWholeFile(path, BANK_FILE_MAX_BYTES, bytes, error)) {
        fail(error);
    }
    if (bytes.size() < 510) {
        fail(path + ": not a bank file (" + std::to_string(bytes.size()) +
             " bytes, shorter than its 510-byte size table)");
    }
    std::size_t need = 510;
    for (int i = 0; i < MAX_BMAPS; ++i) {
        const std::size_t block = static_cast<std::size_t>(static_cast<uint8_t>(bytes[2 * i])) *
                                  static_cast<uint8_t>(bytes[2 * i + 1]);
        if (block == 0) {
            break;
        }
        need += block;
        if (need > bytes.size()) {
            fail(path + ": cut short in the pixels of slot " + std::to_string(i) + " (" +
                 std::to_string(bytes.size()) + " of " + std::to_string(need) + " bytes)");
        }
    }
    // The loader opens the file again.  Should it have been swapped since,
    // the loader still refuses anything but a regular file and reads no
    // more than a bank holds.
    loadBank(path.c_str());
}

// 768 bytes of 6-bit components into workPalette.
void loadPalette(const std::string& path) {
    std::string bytes;
    InputCheck check;
    if (!readInputFile(path, PALETTE_BYTES, bytes, check)) {
        if (check.fault == InputFault::TooLarge) {
            fail(path + ": not a raw palette (" +
                 (check.size > PALETTE_BYTES ? std::to_string(check.size) : "more than 768") + " bytes, not 768)");
        }
        fail(describeInputFault(path, check, PALETTE_BYTES));
    }
    if (bytes.size() != static_cast<std::size_t>(PALETTE_BYTES)) {
        fail(path + ": not a raw palette (" + std::to_string(bytes.size()) + " bytes, not 768)");
    }
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        uint8_t c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<uint8_t>(bytes[3 * i + k]);
            if (c[k] > 63) {
                fail(path + ": entry " + std::to_string(i) +
                     " has a component above 63 (a raw palette holds 6-bit values)");
            }
        }
        workPalette[i] = {c[0], c[1], c[2]};
    }
}

// Before anything is written: each output can be written at all, is none of
// the files read and none of the other outputs.
void checkOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const WriteTarget t = inspectTarget(outputs[i]);
        if (t.kind == TargetKind::Refused) {
            fail(outputs[i] + ": " + t.reason);
        }
        for (const std::string& in : inputs) {
            if (outputReplacesInput(outputs[i], in)) {
                fail(outputs[i] + ": that file is also read, as " + in);
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (outputsCollide(outputs[j], outputs[i])) {
                fail(outputs[i] + ": the same file as " + outputs[j]);
            }
        }
    }
}

int slotsInUse() {
    int n = 0;
    while (n < MAX_BMAPS && bmapTable.pixels[n] != nullptr) {
        ++n;
    }
    return n;
}

int list(const std::string& bankPath) {
    loadWholeBank(bankPath);
    std::printf("slot width height opaque\n");
    for (int i = 0; i < slotsInUse(); ++i) {
        const BMap b = getBMap(static_cast<int16_t>(i));
        int opaque = 0;
        for (int k = 0; k < b.width * b.height; ++k) {
            opaque += b.pixels[k] != 0;
        }
        std::printf("%4d %5d %6d %6d\n", i, b.width, b.height, opaque);
    }
    return 0;
}

int pack(const std::string& bankPath, const std::string& palettePath, const std::vector<std::string>& images) {
    // The bank is read and written back, the palette and the images only read.
    std::vector<std::string> inputs = images;
    inputs.push_back(palettePath);
    checkOutputs({bankPath}, inputs);
    loadPalette(palettePath);
    // The error_code forms throughout: a loop of links or a folder that may
    // not be searched is a line and status 2, never an exception.
    std::error_code ec;
    const bool bankThere = std::filesystem::exists(bankPath, ec);
    if (ec) {
        fail(bankPath + ": " + ec.message());
    }
    if (bankThere) {
        loadWholeBank(bankPath);
    }
    // Every image is read and checked before the bank file is touched.
    for (const std::string& path : images) {
        int w = 0;
        int h = 0;
        std::vector<uint8_t> rgba;
        std::string error;
        // Sizes past a bmap's are refused before the pixels are decoded.
        if (!readPngRgba(path, 255, w, h, rgba, error)) {
            fail(error);
        }
        if (slotsInUse() == MAX_BMAPS) {
            fail(path + ": the bank is full (255 bmaps)");
        }
        const uint8_t slot = newBMap(static_cast<int16_t>(w), static_cast<int16_t>(h));
        if (slot == NO_BMAP) {
            fail(path + ": no bmap could be made for it");
        }
        int lost = 0;
        for (int k = 0; k < w * h; ++k) {
            const uint8_t* p = &rgba[4 * static_cast<std::size_t>(k)];
            if (p[3] < 128) {
                bmapTable.pixels[slot][k] = 0;
                continue;
            }
            const RGB colour = {static_cast<uint8_t>(p[0] >> 2), static_cast<uint8_t>(p[1] >> 2),
                                static_cast<uint8_t>(p[2] >> 2)};
            bmapTable.pixels[slot][k] = nearestColour(colour);
            lost += bmapTable.pixels[slot][k] == 0;
        }
        if (lost > 0) {
            std::fprintf(stderr,
                         "bmaptool: warning: %s: %d opaque pixels are nearest to colour 0 and will "
                         "show as transparent\n",
                         path.c_str(), lost);
        }
        std::printf("%s -> slot %d (%dx%d)\n", path.c_str(), slot, w, h);
    }
    std::fflush(stdout);
    saveBank(bankPath.c_str());
    std::fflush(stdout);
    // saveBank reports its own failure on standard output; the line on
    // standard error says what it was.
    if (!lastSafeWriteFault().empty()) {
        std::printf("\n");
        fail(lastSafeWriteFault());
    }
    return 0;
}

std::string pngPath(const std::string& dir, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "bmap%03d.png", slot);
    return (std::filesystem::path(dir) / name).string();
}

int unpack(const std::string& bankPath, const std::string& palettePath, const std::string& dir) {
    loadPalette(palettePath);
    loadWholeBank(bankPath);
    std::vector<std::string> outputs;
    for (int i = 0; i < slotsInUse(); ++i) {
        outputs.push_back(pngPath(dir, i));
    }
    checkOutputs(outputs, {bankPath, palettePath});
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        fail(dir + ": cannot make the directory: " + ec.message());
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        fail(dir + ": cannot make the directory");
    }
    uint8_t palette[256][3];
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        // 6-bit to 8-bit the way the DAC's output is usually widened.
        palette[i][0] = static_cast<uint8_t>((workPalette[i].red << 2) | (workPalette[i].red >> 4));
        palette[i][1] = static_cast<uint8_t>((workPalette[i].green << 2) | (workPalette[i].green >> 4));
        palette[i][2] = static_cast<uint8_t>((workPalette[i].blue << 2) | (workPalette[i].blue >> 4));
    }
    for (int i = 0; i < slotsInUse(); ++i) {
        const BMap b = getBMap(static_cast<int16_t>(i));
        const std::string& path = outputs[static_cast<std::size_t>(i)];
        std::string error;
        if (!writeIndexedPng(path, b.width, b.height, b.pixels, palette, error)) {
            fail(error);
        }
        std::printf("slot %d -> %s (%dx%d)\n", i, path.c_str(), b.width, b.height);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    common::removeTemporariesOnSignals();
    if (argc < 2) {
        usage();
    }
    const std::string command = argv[1];
    if (argc == 2 && (command == "--help" || command == "-h")) {
        printHelp();
        return 0;
    }
    if (argc == 2 && (command == "--version" || command == "-V")) {
        std::printf("bmaptool %s\n", BMAPTOOL_VERSION);
        return 0;
    }
    if (command == "list" && argc == 3) {
        return list(argv[2]);
    }
    if (command == "pack" && argc >= 5) {
        return pack(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    if (command == "unpack" && argc == 5) {
        return unpack(argv[2], argv[3], argv[4]);
    }
    usage();
}
