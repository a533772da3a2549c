/*
 * Checks the PCX loader and the picture display with files built byte by byte, comparing the
 * decoded pixels, header, palette and DAC with what went in. A test gets its pixel block either
 * from allocPicture or from guardedBlock, and teardown frees only the first kind. A replaced
 * nothrow operator new[] can make one picture allocation fail on request. ShowPictureTest adds a
 * back buffer of its own, which is in place only between its SetUp and TearDown.
 */
#include "palette/pcx.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "platform/devices.h"
#include "support/machine.h"

// The picture tests can make the next 64001-byte nothrow allocation fail.
namespace {
// Works once: the allocation that it fails also clears it, so set it again for each failure
// wanted.
bool failNextPictureBlock = false;
}  // namespace

// Replaces this form for the whole test program, so requests of other sizes, or with the flag
// clear, have to succeed as usual. It is noexcept, hence the catch that turns an exception into
// nullptr. The memory comes from the ordinary operator new[], so the usual delete[] can release
// it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failNextPictureBlock && size == static_cast<std::size_t>(PICTURE_BLOCK_SIZE)) {
        failNextPictureBlock = false;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using Bytes = std::vector<uint8_t>;

// PCX bytes built by hand: a header, run-length image data, the marker and
// a palette.
struct PcxBuilder {
    Bytes bytes;

    PcxBuilder() {
        bytes.assign(PCX_HEADER_BYTES, 0);
        bytes[0] = 10;  // manufacturer
        bytes[1] = 5;   // version
        bytes[2] = 1;   // run-length encoding
        bytes[3] = 8;   // bits per pixel
        // Fills the rest of the header with changing values, from 12 at byte 4 to 125 at byte 127
        // (381 cut to eight bits), so a misplaced copy shows.
        for (int i = 4; i < PCX_HEADER_BYTES; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 3);
        }
    }
    // Appends the byte as it is. Image values have to stay below C0h here, because a decoder takes
    // a byte with both top bits set for a run count: C7h would mean a run of 7.
    PcxBuilder& literal(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    // The count has to be 0 to 63, the six low bits of the first byte. run(2, 0xC7) gives C2h C7h,
    // while a count of 64 would overflow the byte to 0.
    PcxBuilder& run(int count, uint8_t v) {
        bytes.push_back(static_cast<uint8_t>(0xC0 + count));
        bytes.push_back(v);
        return *this;
    }
    // The encoder's usual choice: values of C0h and above always as a run.
    PcxBuilder& pixel(uint8_t v) { return v >= 0xC0 ? run(1, v) : literal(v); }
    // Call this last: the loader takes the palette from the end of the file, whatever stands
    // before it.
    PcxBuilder& paletteTail(uint8_t marker = 12) {
        bytes.push_back(marker);
        for (int i = 0; i < PALETTE_BYTES; ++i) {
            bytes.push_back(paletteByte(i));
        }
        return *this;
    }
    // Lets the tests work out the expected palette without keeping a copy. Byte 767 is 5370 cut to
    // eight bits, 250, and becomes 62 after the shift by two.
    static uint8_t paletteByte(int i) { return static_cast<uint8_t>(i * 7 + 1); }
};

// A 320x200 picture with every value, C0h and above included, and runs.
uint8_t picturePixel(int i) {
    const int x = i % 320;
    const int y = i / 320;
    // In the upper 100 rows neighbours differ, so they encode as single pixels, and x + y wraps
    // through all byte values. Each lower row holds one value, which gives long runs: row 107 is
    // 104, and the last rows are 192, which is C0h.
    return static_cast<uint8_t>(y < 100 ? (x + y) : (y & ~7));
}

Bytes wellFormed() {
    PcxBuilder b;
    int i = 0;
    while (i < FRAME_SIZE) {
        const uint8_t v = picturePixel(i);
        int n = 1;
        // A run ends at a new value, at 63 pixels or at the end of a row. A lower row of 320 equal
        // pixels therefore becomes five runs of 63 and one of 5.
        while (i + n < FRAME_SIZE && n < 63 && picturePixel(i + n) == v && (i + n) % 320 != 0) {
            ++n;
        }
        if (n > 1) {
            b.run(n, v);
        } else {
            b.pixel(v);
        }
        i += n;
    }
    b.paletteTail();
    return b.bytes;
}

class PcxTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        dir_ = scratchDir();
        picture_.pixels = nullptr;
    }
    void TearDown() override {
        // A filled ownBlock_ means that pixels points into that vector, which releases the memory
        // itself; freePicture must not get such a pointer. Otherwise the block is allocPicture's
        // or null.
        if (ownBlock_.empty()) {
            freePicture(picture_);
        }
        picture_.pixels = nullptr;
    }
    // Writes the bytes and closes the file before returning its path. An empty vector still
    // creates an empty file, and a second call with the same name replaces the first file.
    std::string file(const Bytes& bytes, const std::string& name = "pic.pcx") {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The picture's block placed between guard bytes of our own, so that a
    // write past either end shows.
    static constexpr int GUARD = 4096;
    // The block gets 5Ah and the guards EEh, so bytes that were never written can be told from
    // bytes written outside. The vector must not be resized afterwards, since pixels points into
    // it.
    void guardedBlock() {
        ownBlock_.assign(GUARD + PICTURE_BLOCK_SIZE + GUARD, 0xEE);
        picture_.pixels = ownBlock_.data() + GUARD;
        std::memset(picture_.pixels, 0x5A, PICTURE_BLOCK_SIZE);
    }
    // Needs guardedBlock first; without it ownBlock_ is empty and the indexes are out of range.
    bool guardsIntact() const {
        for (int i = 0; i < GUARD; ++i) {
            if (ownBlock_[i] != 0xEE || ownBlock_[GUARD + PICTURE_BLOCK_SIZE + i] != 0xEE) {
                return false;
            }
        }
        return true;
    }
    // Counts over from up to but not including to.
    int countOf(uint8_t v, int from, int to) const {
        int n = 0;
        for (int i = from; i < to; ++i) {
            n += picture_.pixels[i] == v;
        }
        return n;
    }

    std::string dir_;
    Picture picture_{};
    Bytes ownBlock_;
};

TEST_F(PcxTest, WellFormedPictureDecodesWithTheMarkerInTheExtraByte) {
    const Bytes bytes = wellFormed();
    allocPicture(picture_);
    ASSERT_NE(picture_.pixels, nullptr);
    loadPcx(file(bytes).c_str(), picture_, 0);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(picture_.pixels[i], picturePixel(i)) << "pixel " << i;
    }
    // Decoding goes on until the count passes 64000, so one byte beyond the image is taken. Here
    // that is the palette marker, 12, which is below C0h and is stored as a literal.
    EXPECT_EQ(picture_.pixels[64000], 12);
    EXPECT_EQ(std::memcmp(picture_.header, bytes.data(), PCX_HEADER_BYTES), 0);
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        // Entry 1 comes from bytes 3, 4 and 5, which are 22, 29 and 36, and ends up as 5, 7, 9.
        EXPECT_EQ(picture_.palette[i].red, PcxBuilder::paletteByte(3 * i) >> 2);
        EXPECT_EQ(picture_.palette[i].green, PcxBuilder::paletteByte(3 * i + 1) >> 2);
        EXPECT_EQ(picture_.palette[i].blue, PcxBuilder::paletteByte(3 * i + 2) >> 2);
    }
}

TEST_F(PcxTest, PaletteComponentsAreShiftedRightByTwo) {
    PcxBuilder b;
    b.run(63, 1);
    Bytes bytes = b.bytes;
    bytes.push_back(12);
    Bytes palette(PALETTE_BYTES, 0);
    palette[0] = 0;
    // 3 and 4 lie on either side of a step and give 0 and 1, while 252 and 255 both give 63.
    palette[1] = 3;
    palette[2] = 4;
    palette[3] = 255;
    palette[767] = 252;
    bytes.insert(bytes.end(), palette.begin(), palette.end());
    allocPicture(picture_);
    loadPcx(file(bytes).c_str(), picture_, 0);
    EXPECT_EQ(picture_.palette[0].red, 0);
    EXPECT_EQ(picture_.palette[0].green, 0);
    EXPECT_EQ(picture_.palette[0].blue, 1);
    EXPECT_EQ(picture_.palette[1].red, 63);
    EXPECT_EQ(picture_.palette[255].blue, 63);
}

TEST_F(PcxTest, RunOfZeroConsumesItsValueAndStoresNothing) {
    PcxBuilder b;
    // The file holds C0h 77 first. If the value of the empty run were not consumed, 77 would
    // become pixel 0. The C7h after C2h is a value and must not be taken for another count.
    b.run(0, 77).literal(5).run(2, 0xC7).literal(6);
    allocPicture(picture_);
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_EQ(picture_.pixels[0], 5);
    EXPECT_EQ(picture_.pixels[1], 0xC7);
    EXPECT_EQ(picture_.pixels[2], 0xC7);
    EXPECT_EQ(picture_.pixels[3], 6);
}

TEST_F(PcxTest, RunPastTheBlockIsCutAtItsEnd) {
    PcxBuilder b;
    for (int i = 0; i < 63999 / 63; ++i) {
        b.run(63, 3);
    }
    // 63999 - 1015 * 63 = 54 bytes to 63999, then a run of 63 from there.
    b.run(54, 3).run(63, 9).literal(100).literal(101);
    b.paletteTail();
    guardedBlock();
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_TRUE(guardsIntact());
    EXPECT_EQ(countOf(3, 0, 63999), 63999);
    // A run of 63 from 63999 would reach index 64061. Only 63999 and 64000 lie in the block, so
    // two bytes are stored and the rest of the run is dropped.
    EXPECT_EQ(picture_.pixels[63999], 9);
    EXPECT_EQ(picture_.pixels[64000], 9);
}

TEST_F(PcxTest, DecodingStopsOnceTheCountPasses64000) {
    // 64001 literals: the last one is the 64001st byte; the run after it is
    // never read.
    PcxBuilder b;
    for (int i = 0; i < 64001; ++i) {
        // i % 100 stays below C0h, so each byte is one literal, and it can never equal the 200 of
        // the run that follows.
        b.literal(static_cast<uint8_t>(i % 100));
    }
    b.run(63, 200);
    b.paletteTail();
    guardedBlock();
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_TRUE(guardsIntact());
    // The expected value is 0, which differs from the 5Ah fill, so this also shows that the last
    // byte was written.
    EXPECT_EQ(picture_.pixels[64000], 64000 % 100);
    EXPECT_EQ(countOf(200, 0, PICTURE_BLOCK_SIZE), 0);
}

TEST_F(PcxTest, TruncatedImageFillsWithColour255) {
    PcxBuilder b;
    // This stores 1 + 1 + 10 = 12 pixels. The file is 128 + 4 = 132 bytes long, too short to hold
    // a palette.
    b.literal(1).literal(2).run(10, 3);
    guardedBlock();
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_TRUE(guardsIntact());
    EXPECT_EQ(picture_.pixels[0], 1);
    EXPECT_EQ(picture_.pixels[1], 2);
    EXPECT_EQ(countOf(3, 2, 12), 10);
    // The 5Ah fill has to be gone from the whole rest of the block, not only from the visible
    // frame.
    EXPECT_EQ(countOf(255, 12, PICTURE_BLOCK_SIZE), PICTURE_BLOCK_SIZE - 12);
    // Shorter than a palette: every component is a read past the end.
    for (const RGB& c : picture_.palette) {
        ASSERT_EQ(c.red, 63);
        ASSERT_EQ(c.green, 63);
        ASSERT_EQ(c.blue, 63);
    }
}

TEST_F(PcxTest, EmptyFileGivesAllBytes255) {
    guardedBlock();
    loadPcx(file({}).c_str(), picture_, 1);
    EXPECT_TRUE(guardsIntact());
    for (uint8_t h : picture_.header) {
        ASSERT_EQ(h, 255);
    }
    EXPECT_EQ(countOf(255, 0, PICTURE_BLOCK_SIZE), PICTURE_BLOCK_SIZE);
    EXPECT_EQ(picture_.palette[0].red, 63);
    // A component of 255 becomes 63, and the flag of 1 sends entry 255 to the DAC as well.
    EXPECT_EQ(pc::vga.dac[255][2], 63);
}

TEST_F(PcxTest, HeaderShorterThan128Bytes) {
    guardedBlock();
    loadPcx(file({10, 5, 1}).c_str(), picture_, 0);
    EXPECT_TRUE(guardsIntact());
    EXPECT_EQ(picture_.header[0], 10);
    EXPECT_EQ(picture_.header[2], 1);
    EXPECT_EQ(picture_.header[3], 255);
    EXPECT_EQ(picture_.pixels[0], 255);
}

TEST_F(PcxTest, OtherShapesDecodeTheFirst64001BytesAndTheLastPalette) {
    // A 640x480 picture stored as literals: the header is not read, the
    // block takes its first 64001 bytes, the palette is the file's end.
    PcxBuilder b;
    b.bytes[8] = 0x7F;  // xmax 639
    b.bytes[9] = 0x02;
    b.bytes[10] = 0xDF;  // ymax 479
    b.bytes[11] = 0x01;
    for (int i = 0; i < 640 * 480; ++i) {
        // Values up to 149 are literals, so byte 64000 of the image is 64000 % 150 = 100.
        b.literal(static_cast<uint8_t>(i % 150));
    }
    b.paletteTail();
    guardedBlock();
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_TRUE(guardsIntact());
    EXPECT_EQ(picture_.pixels[64000], 64000 % 150);
    EXPECT_EQ(picture_.palette[255].blue, PcxBuilder::paletteByte(767) >> 2);
}

TEST_F(PcxTest, PaletteAlwaysComesFromTheLast768Bytes) {
    // The byte before the palette is no marker, and junk follows the image.
    PcxBuilder b;
    // 1016 * 63 = 64008 pixels, enough to end the decoding before the 300 junk bytes.
    for (int i = 0; i < 1016; ++i) {
        b.run(63, 4);
    }
    for (int i = 0; i < 300; ++i) {
        b.literal(99);
    }
    b.paletteTail(0x55);
    allocPicture(picture_);
    loadPcx(file(b.bytes).c_str(), picture_, 0);
    EXPECT_EQ(picture_.palette[0].red, PcxBuilder::paletteByte(0) >> 2);
    // Byte 601 is 3 * 200 + 1, the green of entry 200: 4208 cut to eight bits is 112, and 112 >> 2
    // = 28.
    EXPECT_EQ(picture_.palette[200].green, PcxBuilder::paletteByte(601) >> 2);
}

TEST_F(PcxTest, FlagSendsAll256EntriesToTheDac) {
    const std::string path = file(wellFormed());
    allocPicture(picture_);
    // The file's own red for entry 255 comes out as 59, so this 1 shows whether flag 0 left the
    // DAC alone.
    pc::vga.dac[255][0] = 1;
    loadPcx(path.c_str(), picture_, 0);
    EXPECT_EQ(pc::vga.dac[255][0], 1);
    EXPECT_EQ(pc::vga.dac[10][1], 0);
    // Any value but zero counts as set. 256 is there because its low byte is 0, so a test of that
    // byte alone would miss it. Clearing the DAC makes each pass prove its own load.
    for (int16_t flag : {1, -1, 256}) {
        std::memset(pc::vga.dac, 0, sizeof pc::vga.dac);
        loadPcx(path.c_str(), picture_, flag);
        for (int i = 0; i < PALETTE_ENTRIES; ++i) {
            ASSERT_EQ(pc::vga.dac[i][0], picture_.palette[i].red) << i;
            ASSERT_EQ(pc::vga.dac[i][1], picture_.palette[i].green) << i;
            ASSERT_EQ(pc::vga.dac[i][2], picture_.palette[i].blue) << i;
        }
    }
}

TEST_F(PcxTest, MissingFileSaysSoAndChangesNothing) {
    guardedBlock();
    // Header, palette, block and DAC each hold a value of their own, and none may change although
    // the flag asks for the DAC.
    std::memset(picture_.header, 0x11, sizeof picture_.header);
    std::memset(picture_.palette, 0x22, sizeof picture_.palette);
    pc::vga.dac[7][0] = 9;
    StdoutCapture out;
    loadPcx((dir_ + "/none.pcx").c_str(), picture_, 1);
    EXPECT_EQ(out.take(), "Pcx not found!");
    EXPECT_EQ(countOf(0x5A, 0, PICTURE_BLOCK_SIZE), PICTURE_BLOCK_SIZE);
    EXPECT_EQ(picture_.header[127], 0x11);
    EXPECT_EQ(picture_.palette[255].blue, 0x22);
    EXPECT_EQ(pc::vga.dac[7][0], 9);
}

// A FIFO and a directory named as the picture: refused by name before any
// open, in a child an alarm ends after 10 s should the loader block.
class PcxRefusesTest : public PcxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PcxRefusesTest, NamingItAndChangingNothing) {
    const std::string path = dir_ + "/" + GetParam();
    if (std::string(GetParam()) == "fifo.pcx") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        std::filesystem::create_directory(path);
    }
    guardedBlock();
    std::memset(picture_.palette, 0x22, sizeof picture_.palette);
    // The block and palette were filled before the child started, so it inherits them and checks
    // its own copies. _Exit leaves without running destructors or the fixture's teardown there.
    EXPECT_EXIT(
        {
            alarm(10);
            StdoutCapture out;
            loadPcx(path.c_str(), picture_, 1);
            const std::string printed = out.take();
            std::fprintf(stderr, "[%s]", printed.c_str());
            const bool same = countOf(0x5A, 0, PICTURE_BLOCK_SIZE) == PICTURE_BLOCK_SIZE &&
                              picture_.palette[255].blue == 0x22 && pc::vga.dac[1][0] == 0;
            std::_Exit(same && printed == "\ncouldn't read " + path + ": not a regular file" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A dot is not allowed in a test name, so the cases keep their default numbers, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Names, PcxRefusesTest, ::testing::Values("fifo.pcx", "dir.pcx"));

TEST_F(PcxTest, PictureWithoutABlockIsLeftAlone) {
    picture_.pixels = nullptr;
    std::memset(picture_.palette, 0x22, sizeof picture_.palette);
    loadPcx(file(wellFormed()).c_str(), picture_, 1);
    EXPECT_EQ(picture_.pixels, nullptr);
    EXPECT_EQ(picture_.palette[0].red, 0x22);
    // A palette sent to the DAC would have put 22 >> 2 = 5 here.
    EXPECT_EQ(pc::vga.dac[1][0], 0);
    // Has no result to compare; it only has to return when pixels is null.
    showPicture(picture_);
}

TEST_F(PcxTest, FreeingForgetsTheBlock) {
    allocPicture(picture_);
    ASSERT_NE(picture_.pixels, nullptr);
    // A new block has to arrive cleared, the extra byte included.
    EXPECT_EQ(picture_.pixels[64000], 0);
    freePicture(picture_);
    EXPECT_EQ(picture_.pixels, nullptr);
    // A second call has to accept the null pointer; teardown makes yet another.
    freePicture(picture_);
}

TEST_F(PcxTest, AllocationFailureIsReported) {
    failNextPictureBlock = true;
    StdoutCapture out;
    allocPicture(picture_);
    EXPECT_EQ(out.take(), "\ncouldn't allocate screen buffer");
    EXPECT_EQ(picture_.pixels, nullptr);
}

class ShowPictureTest : public PcxTest {
protected:
    void SetUp() override {
        PcxTest::SetUp();
        savedBackBuffer_ = backBuffer;
        frame_.assign(BACK_BUFFER_SIZE, 0);
        backBuffer = frame_.data();
    }
    void TearDown() override {
        // Has to happen before the fixture goes, because frame_ dies with it and the global
        // pointer would be left dangling.
        backBuffer = savedBackBuffer_;
        PcxTest::TearDown();
    }
    std::vector<uint8_t> frame_;
    uint8_t* savedBackBuffer_ = nullptr;
};

TEST_F(ShowPictureTest, CopiesTheFrameBytesButNeverTheExtraByte) {
    allocPicture(picture_);
    loadPcx(file(wellFormed()).c_str(), picture_, 0);
    // The extra byte is 12 in the picture and 0 in the frame, so copying one byte too many shows
    // in frame_[64000].
    ASSERT_EQ(picture_.pixels[64000], 12);
    showPicture(picture_);
    EXPECT_EQ(std::memcmp(frame_.data(), picture_.pixels, FRAME_SIZE), 0);
    EXPECT_EQ(frame_[64000], 0);
}

TEST_F(ShowPictureTest, ShowPcxFileLoadsShowsAndSetsTheDac) {
    showPcxFile(file(wellFormed()).c_str(), 1);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(frame_[i], picturePixel(i)) << i;
    }
    EXPECT_EQ(frame_[64000], 0);
    EXPECT_EQ(pc::vga.dac[255][2], PcxBuilder::paletteByte(767) >> 2);
}

TEST_F(ShowPictureTest, ShowPcxFileOfAMissingFileShowsTheClearedBlock) {
    // The frame has to turn from 9 to 0: the load fails, yet the block, cleared when it was
    // allocated, is still shown.
    std::memset(frame_.data(), 9, FRAME_SIZE);
    StdoutCapture out;
    showPcxFile((dir_ + "/none.pcx").c_str(), 1);
    EXPECT_EQ(out.take(), "Pcx not found!");
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(frame_[i], 0) << i;
    }
}

TEST_F(ShowPictureTest, ShowPcxFileWithoutMemoryOnlyReportsIt) {
    std::memset(frame_.data(), 9, FRAME_SIZE);
    // The vectors that file() and wellFormed() use go through another form of operator new, so the
    // failure is left for the picture.
    failNextPictureBlock = true;
    StdoutCapture out;
    showPcxFile(file(wellFormed()).c_str(), 1);
    EXPECT_EQ(out.take(), "\ncouldn't allocate screen buffer");
    EXPECT_EQ(frame_[0], 9);
    EXPECT_EQ(pc::vga.dac[1][0], 0);
}

TEST_F(ShowPictureTest, NothingToShowWithoutABackBuffer) {
    // The frame that was the back buffer stays as it was; showPcxFile still
    // loads the picture, so its palette reaches the DAC.
    allocPicture(picture_);
    loadPcx(file(wellFormed()).c_str(), picture_, 0);
    std::memset(frame_.data(), 9, FRAME_SIZE);
    backBuffer = nullptr;
    showPicture(picture_);
    showPcxFile(file(wellFormed()).c_str(), 1);
    // Nobody may install a buffer in its place; teardown puts the saved pointer back.
    EXPECT_EQ(backBuffer, nullptr);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(frame_[i], 9) << i;
    }
    EXPECT_EQ(pc::vga.dac[255][2], PcxBuilder::paletteByte(767) >> 2);
}

}  // namespace
