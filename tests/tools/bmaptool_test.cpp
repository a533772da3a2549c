// bmaptool end to end: PNGs made here are packed, listed and unpacked, and
// bad arguments and files are refused.
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "sprites/bank.h"
#include "support/machine.h"
#include "support/temporaries.h"

namespace {

#ifdef BMAPTOOL_PATH

// Runs the built bmaptool through a shell and judges it by exit status, output and the files it
// leaves. A case gets a scratch directory holding test.pal, writes its PNGs, palettes and banks
// there, then calls a runner that redirects both output streams into files and reads them back.
// Good packs are checked twice: the bank is loaded in this process with loadBank, and the PNGs the
// tool unpacks are compared pixel by pixel. Refusals and write faults are tables of parameters, in
// which $ becomes the scratch directory before the call. Without BMAPTOOL_PATH one skipped test
// stands in for the rest.
struct Result {
    // The tool's exit status, or -1 when the shell did not exit normally; no case expects -1, so
    // that ending fails.
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check separately. Binary mode keeps the bytes as they are for comparing banks.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A capped address space and AddressSanitizer's shadow memory do not mix.
#define BMAPTOOL_CAN_LIMIT_MEMORY 1
#if defined(__SANITIZE_ADDRESS__)
#undef BMAPTOOL_CAN_LIMIT_MEMORY
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef BMAPTOOL_CAN_LIMIT_MEMORY
#endif
#endif

// The tool runs under timeout(1), and but under AddressSanitizer in a
// 1 GiB address space: an input that makes it block or take memory without
// end fails its case instead of hanging the suite or the machine.
Result bmaptool(const std::string& dir, const std::string& args) {
    // Both files are overwritten by the next call in the same directory, so the texts are read
    // into the Result before returning. The paths go into the command unquoted: dir must hold no
    // spaces or shell characters.
    const std::string out = dir + "/stdout.txt";
    const std::string err = dir + "/stderr.txt";
#ifdef BMAPTOOL_CAN_LIMIT_MEMORY
    // ulimit -v counts KiB, so 1048576 is 1 GiB, and the limit passes from the shell to the tool.
    // timeout ends a run after 20 seconds with a status of its own, 124, which no case accepts.
    const std::string limits = "ulimit -v 1048576; timeout 20 ";
#else
    const std::string limits = "timeout 20 ";
#endif
    const std::string command = limits + std::string(BMAPTOOL_PATH) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, hence the unpacking: a tool that returns
    // 2 arrives here as 2 only after WEXITSTATUS.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// A palette of 256 different 6-bit colours; entry i is (i % 64, i / 64 * 9, 63 - i % 64).
std::vector<uint8_t> testPalette() {
    // 256 entries of three bytes. Entry 70, for instance, is (6, 9, 57). Because no two entries
    // are equal, a pixel's colour leads back to exactly one index, which the round trip needs.
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i % 64);
        p[3 * i + 1] = static_cast<uint8_t>(i / 64 * 9);
        p[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
    }
    return p;
}

// Stretches 6 bits to 8 by repeating the top two bits at the bottom, so the ends of the range
// meet: 0 stays 0, 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
uint8_t widen(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// A picture of palette indices, written as an RGBA PNG: index 0 is a fully
// transparent pixel, any other the widened palette colour, opaque.
struct Picture {
    int w, h;
    // Row after row from the top, w * h entries; the PNG writer takes its pixel count from this
    // length, so it must agree with w and h.
    std::vector<uint8_t> index;
};

// Gives the same picture for the same arguments, with transparent and opaque pixels mixed.
// Different seeds shift both the colours and the places of the holes.
Picture makePicture(int w, int h, int seed) {
    Picture p{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int k = 0; k < w * h; ++k) {
        const int v = (k * 37 + seed * 11) % 256;
        // Each fifth pixel is transparent: with seed 1 those are k = 4, 9, 14 and on. Elsewhere a
        // computed 0 is turned into 1, so that index 0 appears only at the chosen places.
        p.index[k] = static_cast<uint8_t>((k + seed) % 5 == 0 ? 0 : (v == 0 ? 1 : v));
    }
    return p;
}

// The assertion inside only leaves this function: after a failed write the calling test goes on,
// already marked as failed.
void writeRgbaPng(const std::string& path, const Picture& p, const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> rgba(4 * p.index.size());
    for (std::size_t k = 0; k < p.index.size(); ++k) {
        const uint8_t i = p.index[k];
        rgba[4 * k] = widen(palette[3 * i]);
        rgba[4 * k + 1] = widen(palette[3 * i + 1]);
        rgba[4 * k + 2] = widen(palette[3 * i + 2]);
        // Alpha alone marks index 0 as transparent; its colour bytes are still written from the
        // palette.
        rgba[4 * k + 3] = i == 0 ? 0 : 255;
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.w);
    image.height = static_cast<png_uint_32>(p.h);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 says the samples are already 8-bit, the second lets libpng work out the row
    // length from width and format.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << path;
}

// Returns RGBA bytes, four to a pixel, and sets w and h. If the header cannot be read it returns
// nothing and leaves w and h alone; the caller starts them at 0, so its size check stops it before
// it indexes the empty vector.
std::vector<uint8_t> readRgbaPng(const std::string& path, int& w, int& h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        // ADD_FAILURE and not an ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << path << ": " << image.message;
        return rgba;
    }
    // The format has to be chosen after the header is read and before the size is taken:
    // PNG_IMAGE_SIZE counts bytes by it, and finish_read converts any stored PNG kind to it.
    image.format = PNG_FORMAT_RGBA;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << path;
    return rgba;
}

// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the bytes are in the file before the tool is started.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class BmaptoolTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The loaded bank is state of the process, not of the fixture. It is dropped before and
        // after a case so that slots loaded by one test cannot answer getBMap in the next.
        freeBank();
        dir = scratchDir();
        palette = testPalette();
        writeBytes(dir + "/test.pal", palette);
    }
    void TearDown() override { freeBank(); }
    std::string dir;
    std::vector<uint8_t> palette;
};

// Follows four pictures through pack, list, unpack and pack again. Each stage uses the file left
// by the one before, so the statuses are asserted and a failed stage ends the test.
TEST_F(BmaptoolTest, PackListUnpackGivesBackThePixels) {
    // The sizes touch the ends of what a slot can hold: 255 is the largest side and 1 the
    // smallest, and 5 x 3 has an odd row length.
    const std::vector<Picture> pictures = {makePicture(16, 8, 1), makePicture(5, 3, 2),
                                           makePicture(255, 2, 3), makePicture(1, 255, 4)};
    std::string args = "pack " + dir + "/out.bnk " + dir + "/test.pal";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string png = dir + "/p" + std::to_string(i) + ".png";
        writeRgbaPng(png, pictures[i], palette);
        args += " " + png;
    }
    const Result packed = bmaptool(dir, args);
    ASSERT_EQ(packed.status, 0) << packed.err;
    // A silent standard error also shows that no opaque pixel was matched to colour 0, which the
    // tool would report.
    EXPECT_EQ(packed.err, "");

    // The bank holds the pictures' indices, slot after slot.
    loadBank((dir + "/out.bnk").c_str());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const BMap b = getBMap(static_cast<int16_t>(i));
        ASSERT_EQ(b.width, pictures[i].w);
        ASSERT_EQ(b.height, pictures[i].h);
        // Compares indices and not colours, so a pixel matched to the wrong palette entry is
        // caught even if it looks similar.
        EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + b.width * b.height), pictures[i].index) << i;
    }
    // Four pictures fill slots 0 to 3; the next one must still be empty.
    EXPECT_EQ(getBMap(4).pixels, nullptr);

    std::string listing = "slot width height opaque\n";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        int opaque = 0;
        // Counts the pixels whose index is not 0. The first picture has 128 pixels, 25 of them
        // transparent, so its line ends in 103.
        for (uint8_t v : pictures[i].index) opaque += v != 0;
        char line[64];
        // The column widths must match the tool's own, since the whole listing is compared as one
        // text. The first line comes out as "   0    16      8    103".
        std::snprintf(line, sizeof line, "%4zu %5d %6d %6d\n", i, pictures[i].w, pictures[i].h, opaque);
        listing += line;
    }
    const Result listed = bmaptool(dir, "list " + dir + "/out.bnk");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, listing);

    // The test does not make the folder back: the tool has to create it.
    const Result unpacked = bmaptool(dir, "unpack " + dir + "/out.bnk " + dir + "/test.pal " + dir + "/back");
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        char name[48];
        // Unpacked files are named by slot with three digits, so slot 2 is bmap002.png.
        std::snprintf(name, sizeof name, "/back/bmap%03d.png", static_cast<int>(i));
        int w = 0;
        int h = 0;
        const std::vector<uint8_t> rgba = readRgbaPng(dir + name, w, h);
        ASSERT_EQ(w, pictures[i].w);
        ASSERT_EQ(h, pictures[i].h);
        for (int k = 0; k < w * h; ++k) {
            const uint8_t v = pictures[i].index[k];
            // For a transparent pixel only the alpha is checked; the colour under it is left open.
            ASSERT_EQ(rgba[4 * k + 3], v == 0 ? 0 : 255) << i << " pixel " << k;
            if (v != 0) {
                ASSERT_EQ(rgba[4 * k], widen(palette[3 * v])) << i << " pixel " << k;
                ASSERT_EQ(rgba[4 * k + 1], widen(palette[3 * v + 1])) << i << " pixel " << k;
                ASSERT_EQ(rgba[4 * k + 2], widen(palette[3 * v + 2])) << i << " pixel " << k;
            }
        }
    }
    // And the unpacked pictures pack back into the same bank file.
    const Result repacked =
        bmaptool(dir, "pack " + dir + "/again.bnk " + dir + "/test.pal " + dir + "/back/bmap000.png " + dir +
                          "/back/bmap001.png " + dir + "/back/bmap002.png " + dir + "/back/bmap003.png");
    ASSERT_EQ(repacked.status, 0) << repacked.err;
    // Equal bytes mean that the size table, the slot order and the pixels all survived the trip
    // through PNG.
    EXPECT_EQ(slurp(dir + "/again.bnk"), slurp(dir + "/out.bnk"));
}

// The second pack names a bank that already exists: the new picture must take slot 1 and leave
// slot 0 in place.
TEST_F(BmaptoolTest, PackAppendsToAnExistingBank) {
    writeRgbaPng(dir + "/a.png", makePicture(3, 3, 1), palette);
    writeRgbaPng(dir + "/b.png", makePicture(4, 2, 2), palette);
    ASSERT_EQ(bmaptool(dir, "pack " + dir + "/x.bnk " + dir + "/test.pal " + dir + "/a.png").status, 0);
    ASSERT_EQ(bmaptool(dir, "pack " + dir + "/x.bnk " + dir + "/test.pal " + dir + "/b.png").status, 0);
    const Result listed = bmaptool(dir, "list " + dir + "/x.bnk");
    // Skips the heading line and looks at the start of the next one, the slot number in its column
    // of four.
    EXPECT_EQ(listed.out.substr(listed.out.find('\n') + 1, 6), "   0  ");
    EXPECT_NE(listed.out.find("   1     4      2"), std::string::npos) << listed.out;
}

// --help and --version answer on standard output with status 0, as
// softbody's do; with anything after them they are a usage fault.
TEST_F(BmaptoolTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Result r = bmaptool(dir, flag);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // rfind with position 0 can only match at the very start, so this asks whether the output
        // begins with the usage line.
        EXPECT_EQ(r.out.rfind("usage: bmaptool list BANK | pack BANK PALETTE IMAGE.png... | unpack BANK PALETTE DIR\n", 0),
                  0u)
            << r.out;
        for (const char* word : {"  list BANK", "  pack BANK", "  unpack BANK", "--version", "Exit status"}) {
            EXPECT_NE(r.out.find(word), std::string::npos) << word << " in\n" << r.out;
        }
    }
    for (const char* flag : {"--version", "-V"}) {
        SCOPED_TRACE(flag);
        const Result r = bmaptool(dir, flag);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string("bmaptool ") + BMAPTOOL_VERSION + "\n");
    }
}

TEST_F(BmaptoolTest, OpaquePixelsNearestToColourZeroAreReported) {
    Picture p{2, 1, {1, 1}};
    writeRgbaPng(dir + "/near.png", p, palette);
    // Entry 1 becomes a copy of entry 0 in this palette: the nearest is 0.
    std::vector<uint8_t> pal = palette;
    // Entry 1, which was (1, 0, 62), becomes (0, 0, 63) like entry 0. The opaque pixel drawn with
    // it then fits both equally well, and the tool is expected to settle on 0 and say so, still
    // with status 0.
    pal[3] = pal[0];
    pal[4] = pal[1];
    pal[5] = pal[2];
    writeBytes(dir + "/dup.pal", pal);
    writeRgbaPng(dir + "/black.png", Picture{1, 1, {1}}, pal);
    const Result r = bmaptool(dir, "pack " + dir + "/n.bnk " + dir + "/dup.pal " + dir + "/black.png");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("1 opaque pixels are nearest to colour 0"), std::string::npos) << r.err;
}

// A PNG whose header claims width x height pixels, with a token of image
// data after it: enough for the header to be read, never decoded.
void writeClaimingPng(const std::string& path, uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: length, four-letter type, data, checksum. All numbers go most
    // significant byte first, so 1000000 is written as 00 0F 42 40.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const auto be32 = [&](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
        };
        be32(static_cast<uint32_t>(data.size()));
        // Taken after the length has been written, because a chunk's checksum covers the type and
        // the data but not the length.
        const std::size_t from = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        be32(static_cast<uint32_t>(crc32(0, bytes.data() + from, static_cast<uInt>(bytes.size() - from))));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(v >> shift));
    }
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    writeBytes(path, bytes);
}

// One command line that must be refused. The last field defaults to false, and only the rows
// reading /dev/zero set it.
struct BadCall {
    const char* name;
    std::string args;       // $ stands for the scratch directory
    std::string complaint;  // part of the one line on standard error
    bool unbounded = false; // without the fix the tool reads without end: run only with memory capped
};

// GoogleTest finds this by argument type and uses it to print a parameter; the case's name is
// shown in place of the structure's raw bytes.
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class BmaptoolRefusesTest : public BmaptoolTest, public ::testing::WithParamInterface<BadCall> {};

// Every row gets the same set of faulty files, whether it uses them or not, and is then run once.
// A refusal means status 2, one line beginning with the tool's name, and no new.bnk.
TEST_P(BmaptoolRefusesTest, WithOneLineAndStatusTwo) {
    // One pixel wider than the 255 a slot's size byte can express; the next picture is too high in
    // the same way.
    writeRgbaPng(dir + "/wide.png", makePicture(256, 2, 1), palette);
    writeRgbaPng(dir + "/tall.png", makePicture(2, 300, 1), palette);
    writeRgbaPng(dir + "/ok.png", makePicture(3, 3, 1), palette);
    writeBytes(dir + "/short.pal", std::vector<uint8_t>(700, 1));
    // 64 is the smallest value beyond the 6-bit range, in a palette whose length is right.
    std::vector<uint8_t> bright(768, 64);
    writeBytes(dir + "/bright.pal", bright);
    writeBytes(dir + "/notpng.png", std::vector<uint8_t>(50, 'x'));
    writeBytes(dir + "/tiny.bnk", std::vector<uint8_t>(100, 0));
    // A size table of 510 bytes that promises 4 x 4 = 16 pixels for slot 0, followed by only 10.
    std::vector<uint8_t> cut(510, 0);
    cut[0] = 4;
    cut[1] = 4;
    cut.resize(510 + 10);
    writeBytes(dir + "/cut.bnk", cut);
    // Not regular files, and files larger than their kind can be.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/adir");
    writeBytes(dir + "/big.bnk", {});
    // One byte past the limit. resize_file only works on a file that exists, which is why an empty
    // one is written first; extending it spares writing some 16 MB of content.
    std::filesystem::resize_file(dir + "/big.bnk", BANK_FILE_MAX_BYTES + 1);
    writeBytes(dir + "/big.pal", std::vector<uint8_t>(769, 1));
    writeBytes(dir + "/big.png", {});
    std::filesystem::resize_file(dir + "/big.png", (16u << 20) + 1);
    writeClaimingPng(dir + "/huge.png", 1000000, 1000000);
#ifndef BMAPTOOL_CAN_LIMIT_MEMORY
    if (GetParam().unbounded) {
        // The skip returns from the test, so it has to stand before the tool is started.
        GTEST_SKIP() << "needs a capped address space";
    }
#endif

    std::string args = GetParam().args;
    // Replaces each $ in turn, searching from the start again. The directory's own name must hold
    // no $, or the search would find it again without end.
    for (std::size_t at; (at = args.find('$')) != std::string::npos;) {
        args.replace(at, 1, dir);
    }
    const Result r = bmaptool(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("bmaptool: ", 0), 0u) << r.err;
    // The only newline is the last character. For an empty text both sides would be npos, so it is
    // the prefix check above that catches a silent tool.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().complaint), std::string::npos) << r.err;
    // Also holds for packs whose first picture was good: in TooWide, ok.png comes before the
    // refused one, and still no bank may appear.
    EXPECT_FALSE(std::ifstream(dir + "/new.bnk").good());
}

// Some rows carry two faults and so fix the order of the checks: MissingPalette names a bank that
// is cut short yet expects the palette's complaint, and UnpackIntoAFile expects the bank's
// complaint before the target's. Names must be unique and made of letters and digits, as they
// become test names.
INSTANTIATE_TEST_SUITE_P(
    Calls, BmaptoolRefusesTest,
    ::testing::Values(BadCall{"NoCommand", "", "usage"}, BadCall{"UnknownCommand", "show $/x.bnk", "usage"},
                      BadCall{"HelpWithMore", "--help list", "usage"},
                      BadCall{"VersionWithMore", "--version $/x.bnk", "usage"},
                      BadCall{"ListWithoutBank", "list", "usage"},
                      BadCall{"PackWithoutImages", "pack $/new.bnk $/test.pal", "usage"},
                      BadCall{"MissingBank", "list $/none.bnk", "none.bnk"},
                      BadCall{"BankShorterThanItsTable", "list $/tiny.bnk", "510-byte size table"},
                      BadCall{"BankCutShort", "list $/cut.bnk", "cut short in the pixels of slot 0"},
                      BadCall{"TooWide", "pack $/new.bnk $/test.pal $/ok.png $/wide.png", "too large"},
                      BadCall{"TooTall", "pack $/new.bnk $/test.pal $/tall.png", "2x300 is too large"},
                      BadCall{"NotAPng", "pack $/new.bnk $/test.pal $/notpng.png", "not a readable PNG"},
                      BadCall{"MissingPng", "pack $/new.bnk $/test.pal $/nope.png", "nope.png"},
                      BadCall{"ShortPalette", "pack $/new.bnk $/short.pal $/ok.png", "not a raw palette"},
                      BadCall{"EightBitPalette", "pack $/new.bnk $/bright.pal $/ok.png", "above 63"},
                      BadCall{"MissingPalette", "unpack $/cut.bnk $/none.pal $/out", "none.pal"},
                      BadCall{"UnpackIntoAFile", "unpack $/cut.bnk $/test.pal $/ok.png", "cut short"},
                      BadCall{"FifoBank", "list $/fifo", "/fifo: not a regular file (a FIFO)"},
                      BadCall{"FifoBankToPackInto", "pack $/fifo $/test.pal $/ok.png", "/fifo: not a regular file"},
                      BadCall{"FifoPalette", "pack $/new.bnk $/fifo $/ok.png", "/fifo: not a regular file (a FIFO)"},
                      BadCall{"FifoPng", "pack $/new.bnk $/test.pal $/fifo", "/fifo: not a regular file (a FIFO)"},
                      BadCall{"DirectoryBank", "list $/adir", "/adir: not a regular file (a directory)"},
                      BadCall{"DirectoryPng", "pack $/new.bnk $/test.pal $/adir", "/adir: not a regular file"},
                      BadCall{"EndlessBank", "list /dev/zero",
                              "/dev/zero: not a regular file (a character device)", true},
                      BadCall{"EndlessPalette", "unpack $/cut.bnk /dev/zero $/out", "/dev/zero: not a regular file",
                              true},
                      BadCall{"BankLargerThanAnyBank", "list $/big.bnk",
                              "too large (16581886 bytes, at most 16581885)"},
                      BadCall{"PaletteOfMoreThan768Bytes", "pack $/new.bnk $/big.pal $/ok.png",
                              "not a raw palette (769 bytes, not 768)"},
                      BadCall{"PngOfMoreThan16MiB", "pack $/new.bnk $/test.pal $/big.png",
                              "too large (16777217 bytes, at most 16777216)"},
                      BadCall{"PngClaimingAMillionPixelsASide", "pack $/new.bnk $/test.pal $/huge.png",
                              "1000000x1000000 is too large for a bmap"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BmaptoolTest, TheLargestBankThereCanBeIsListed) {
    // 255 slots of 255 x 255: exactly BANK_FILE_MAX_BYTES.
    std::vector<uint8_t> bank(BANK_FILE_MAX_BYTES, 7);
    // Fills the table with 255, giving 255 slots of 65025 pixels: 510 + 255 * 65025 = 16581885
    // bytes. The pixels stay 7, so each one counts as opaque.
    std::fill(bank.begin(), bank.begin() + 510, 255);
    writeBytes(dir + "/full.bnk", bank);
    const Result r = bmaptool(dir, "list " + dir + "/full.bnk");
    ASSERT_EQ(r.status, 0) << r.err;
    // One heading line and 255 slots.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 256);
    EXPECT_NE(r.out.find(" 254   255    255  65025\n"), std::string::npos);
}

// Here the bank is whole, so the tool gets as far as the target and must complain about that, not
// about the bank.
TEST_F(BmaptoolTest, UnpackIntoSomethingThatIsNotADirectory) {
    writeRgbaPng(dir + "/ok.png", makePicture(3, 3, 1), palette);
    ASSERT_EQ(bmaptool(dir, "pack " + dir + "/b.bnk " + dir + "/test.pal " + dir + "/ok.png").status, 0);
    const Result r = bmaptool(dir, "unpack " + dir + "/b.bnk " + dir + "/test.pal " + dir + "/ok.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot make the directory"), std::string::npos) << r.err;
}

// --- what the tool writes --------------------------------------------------------

// The tool with a file size limit of kib KiB (SIGXFSZ ignored, so a write
// past it fails instead of killing); 0 for none.
Result bmaptoolLimited(const std::string& dir, const std::string& args, int kib) {
    // The shell's ulimit -f counts blocks of 512 bytes, hence twice the KiB: 16 becomes 32 blocks,
    // or 16384 bytes. An ignored signal stays ignored in the program the shell starts, so the
    // write returns an error the tool can report.
    const std::string limit = kib > 0 ? "trap '' XFSZ; ulimit -f " + std::to_string(kib * 2) + "; " : "";
    const std::string command = limit + std::string(BMAPTOOL_PATH) + " " + args + " >" + dir + "/stdout.txt 2>" +
                                dir + "/stderr.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir + "/stdout.txt"), slurp(dir + "/stderr.txt")};
}

// One run that writes. The test calls both function pointers without a check, so neither may be
// null; rows with nothing to do name an empty function.
struct OutputCall {
    const char* name;
    void (*prepare)(const std::string& dir);  // b.bnk (a 255x255 slot and a 3x3 one), test.pal and out/ exist
    std::string args;                         // $ stands for the scratch directory
    int sizeLimitKiB;
    int status;
    std::string complaint;                  // part of standard error; "" for none
    void (*check)(const std::string& dir);  // what stands afterwards
};

void PrintTo(const OutputCall& c, std::ostream* os) { *os << c.name; }

class BmaptoolWritesTest : public BmaptoolTest, public ::testing::WithParamInterface<OutputCall> {};

// Pixels that do not compress: a PNG of them is about as large as they are.
Picture noise(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h)};
    uint32_t x = 12345;
    for (uint8_t& v : p.index) {
        // Unsigned arithmetic wraps by definition, and the fixed start gives the same picture in
        // each run. The top byte is used because the low bits of such a generator repeat after
        // short cycles.
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return p;
}

// Builds the bank and the folder out, lets the row prepare its special case, runs the tool under
// the row's limit, then compares what is left. The bank is read after the preparation and before
// the run, so the comparison sees only the tool's own changes.
TEST_P(BmaptoolWritesTest, AsTheTargetAllowsAndNeverOverAnInput) {
    const OutputCall& c = GetParam();
    writeRgbaPng(dir + "/big.png", noise(255, 255), palette);
    writeRgbaPng(dir + "/ok.png", makePicture(3, 3, 2), palette);
    ASSERT_EQ(bmaptool(dir, "pack " + dir + "/b.bnk " + dir + "/test.pal " + dir + "/big.png " + dir + "/ok.png").status,
              0);
    std::filesystem::create_directory(dir + "/out");
    c.prepare(dir);
    std::string args = c.args;
    for (std::size_t at; (at = args.find('$')) != std::string::npos;) {
        args.replace(at, 1, dir);
    }
    const std::string bank = slurp(dir + "/b.bnk");
    const Result r = bmaptoolLimited(dir, args, c.sizeLimitKiB);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.complaint.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.err.rfind("bmaptool: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
    }
    // After a refusal or a failed write, the bank that was there must be unchanged byte for byte.
    if (c.status != 0) {
        EXPECT_EQ(slurp(dir + "/b.bnk"), bank);
    }
    c.check(dir);
    // Both folders are searched, since a pack may leave its temporary beside the bank and an
    // unpack in the folder out.
    EXPECT_EQ(temporariesIn(dir), 0);
    EXPECT_EQ(temporariesIn(dir + "/out"), 0);
}

void nothingMore(const std::string&) {}
void checkNothing(const std::string&) {}

// symlink_status looks at the name itself and does not follow it, so a link whose target is
// missing still counts as a link.
bool isLink(const std::string& path) { return std::filesystem::is_symlink(std::filesystem::symlink_status(path)); }

// The limits fit the sizes. The bank holds 510 + 65025 + 9 = 65544 bytes, under the 80 KiB
// allowed; another 65025 pixels would make 130569, past it. Two slots unpack to bmap000.png and
// bmap001.png, which is why the rows place their old files, copies and links under those names.
INSTANTIATE_TEST_SUITE_P(
    Outputs, BmaptoolWritesTest,
    ::testing::Values(
        OutputCall{"UnpackPastTheSizeLimitKeepsTheOldPng",
                   [](const std::string& dir) { writeBytes(dir + "/out/bmap000.png", {'o', 'l', 'd'}); },
                   "unpack $/b.bnk $/test.pal $/out", 16, 2, "bmap000.png: cannot write: File too large",
                   [](const std::string& dir) { EXPECT_EQ(slurp(dir + "/out/bmap000.png"), "old"); }},
        OutputCall{"PackPastTheSizeLimitKeepsTheOldBank", nothingMore, "pack $/b.bnk $/test.pal $/big.png", 80, 2,
                   "b.bnk: cannot write: File too large", checkNothing},
        OutputCall{"UnpackOverTheBankItReads",
                   [](const std::string& dir) { std::filesystem::copy_file(dir + "/b.bnk", dir + "/out/bmap001.png"); },
                   "unpack $/out/bmap001.png $/test.pal $/out", 0, 2, "that file is also read",
                   [](const std::string& dir) { EXPECT_EQ(slurp(dir + "/out/bmap001.png"), slurp(dir + "/b.bnk")); }},
        OutputCall{"PackIntoThePalette", nothingMore, "pack $/test.pal $/test.pal $/ok.png", 0, 2,
                   "that file is also read",
                   [](const std::string& dir) { EXPECT_EQ(slurp(dir + "/test.pal").size(), 768u); }},
        OutputCall{"PackIntoAnImage", nothingMore, "pack $/ok.png $/test.pal $/ok.png", 0, 2, "that file is also read",
                   checkNothing},
        OutputCall{"PackIntoADirectory", nothingMore, "pack $/out $/test.pal $/ok.png", 0, 2, "is a directory",
                   [](const std::string& dir) { EXPECT_TRUE(std::filesystem::is_directory(dir + "/out")); }},
        OutputCall{"UnpackThroughNamesLinkedTogether",
                   [](const std::string& dir) { std::filesystem::create_symlink("bmap000.png", dir + "/out/bmap001.png"); },
                   "unpack $/b.bnk $/test.pal $/out", 0, 2, "the same file as",
                   [](const std::string& dir) {
                       EXPECT_TRUE(isLink(dir + "/out/bmap001.png"));
                       // The link points at a name that does not exist yet, and it must still not
                       // exist: the clash has to be noticed before slot 0 is written.
                       EXPECT_FALSE(std::filesystem::exists(dir + "/out/bmap000.png"));
                   }},
        OutputCall{"UnpackIntoALinkToANullDevice",
                   [](const std::string& dir) {
                       // As root a node of our own, which a faulty writer could replace harmlessly.
                       std::string null = "/dev/null";
                       if (::geteuid() == 0) {
                           null = dir + "/null";
                           // Device 1, 3 is the null device on Linux. Making a node takes root's
                           // rights, so other users link to the system's own.
                           ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                       }
                       std::filesystem::create_symlink(null, dir + "/out/bmap000.png");
                   },
                   "unpack $/b.bnk $/test.pal $/out", 0, 0, "",
                   [](const std::string& dir) {
                       EXPECT_TRUE(isLink(dir + "/out/bmap000.png"));
                       // This check follows the link: the device behind it must still be a device,
                       // so slot 0 was written through the link and did not replace it. Slot 1
                       // becomes an ordinary file as usual.
                       EXPECT_TRUE(std::filesystem::is_character_file(dir + "/out/bmap000.png"));
                       EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/out/bmap001.png"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

#else

// Keeps the suite buildable without the tool and shows the gap as a skipped test.
TEST(Bmaptool, NotBuilt) { GTEST_SKIP() << "bmaptool is not part of this build"; }

#endif

}  // namespace
