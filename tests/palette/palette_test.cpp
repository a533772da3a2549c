/*
 * Exercises the palette code against the emulated VGA DAC and against real files in a scratch
 * directory. The tests share the global workPalette, which the fixture zeroes, so a test that
 * needs other colours fills it first. Raw files are checked by round trip and by odd lengths, the
 * text format byte for byte, and messages through a StdoutCapture that has to exist before the
 * call it watches. Cases that may block or that change process limits run in a child, which
 * reports its own comparison as an exit code.
 */
#include "palette/palette.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/devices.h"
#include "support/machine.h"

namespace {

// Binary mode keeps the "\r\n" pairs intact. A file that cannot be opened reads as an empty
// string, so it shows as a mismatch in the caller.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream dies at the end of the statement, which flushes and closes the file before a
// loader opens it.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PaletteTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // TextPaletteBytes depends on this: it sets entry 1 alone and expects 0 0 0 from the
        // others.
        std::memset(workPalette, 0, sizeof workPalette);
    }
    // Keeps components within 0 to 63 and gives each its own sequence, so swapped components show:
    // entry 3 is {3, 21, 60}. The pattern repeats every 64 entries.
    static void fillPattern() {
        for (int i = 0; i < PALETTE_ENTRIES; ++i) {
            workPalette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64),
                              static_cast<uint8_t>(63 - i % 64)};
        }
    }
};

TEST_F(PaletteTest, SetAndGetDacEntryGoThroughThePorts) {
    const RGB c{10, 20, 30};
    setDacEntry(42, c);
    // Looking at the array first checks the write by itself; a set and a get that were wrong in
    // the same way would still agree with each other.
    EXPECT_EQ(pc::vga.dac[42][0], 10);
    EXPECT_EQ(pc::vga.dac[42][1], 20);
    EXPECT_EQ(pc::vga.dac[42][2], 30);
    EXPECT_EQ(pc::vga.pixelMask, 0xFF);
    RGB back{};
    getDacEntry(42, back);
    EXPECT_EQ(back.red, 10);
    EXPECT_EQ(back.green, 20);
    EXPECT_EQ(back.blue, 30);
}

TEST_F(PaletteTest, OnlyTheLowEightBitsOfTheIndexReachTheDac) {
    // 256 is 100h, whose low byte is 0, and -1 has the low byte FFh, which is entry 255.
    setDacEntry(256, RGB{1, 2, 3});
    EXPECT_EQ(pc::vga.dac[0][0], 1);
    setDacEntry(-1, RGB{4, 5, 6});
    EXPECT_EQ(pc::vga.dac[255][2], 6);
}

TEST_F(PaletteTest, LoadToDacWritesEntries0To254AndLeaves255) {
    fillPattern();
    // The pattern would put {63, 57, 0} here, so 17, 18, 19 survive only if entry 255 is not
    // written.
    pc::vga.dac[255][0] = 17;
    pc::vga.dac[255][1] = 18;
    pc::vga.dac[255][2] = 19;
    loadPaletteToDac();
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(pc::vga.dac[i][0], workPalette[i].red) << i;
        ASSERT_EQ(pc::vga.dac[i][1], workPalette[i].green) << i;
        ASSERT_EQ(pc::vga.dac[i][2], workPalette[i].blue) << i;
    }
    EXPECT_EQ(pc::vga.dac[255][0], 17);
    EXPECT_EQ(pc::vga.dac[255][1], 18);
    EXPECT_EQ(pc::vga.dac[255][2], 19);
}

TEST_F(PaletteTest, RawPaletteRoundTrip) {
    const std::string file = scratchDir() + "/round.pal";
    fillPattern();
    RGB saved[PALETTE_ENTRIES];
    std::memcpy(saved, workPalette, sizeof saved);
    savePaletteRaw(file.c_str());
    EXPECT_EQ(std::filesystem::file_size(file), 768u);
    // Without this a load that did nothing would still compare equal.
    std::memset(workPalette, 0, sizeof workPalette);
    loadPaletteRaw(file.c_str());
    EXPECT_EQ(std::memcmp(saved, workPalette, sizeof saved), 0);
    // Nothing left beside it: the temporary file became the palette.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()),
                            std::filesystem::directory_iterator{}),
              1);
}

TEST_F(PaletteTest, MissingFileSaysSoAndChangesNothing) {
    fillPattern();
    RGB before[PALETTE_ENTRIES];
    std::memcpy(before, workPalette, sizeof before);
    // Entry 3 of the pattern has red 3, so a palette sent to the DAC would replace this 9.
    pc::vga.dac[3][0] = 9;
    StdoutCapture out;
    loadPaletteRaw((scratchDir() + "/absent.pal").c_str());
    EXPECT_EQ(out.take(), "PAL not found!");
    EXPECT_EQ(std::memcmp(before, workPalette, sizeof before), 0);
    EXPECT_EQ(pc::vga.dac[3][0], 9);
}

TEST_F(PaletteTest, ShortFileFillsOnlyItsBeginningAndLongFileOnlyTheFirst768) {
    const std::string dir = scratchDir();
    fillPattern();
    // Ten bytes make three whole entries and the red of the fourth; its green stays at the
    // pattern's 3 * 7 = 21.
    writeAll(dir + "/short.pal", std::string(10, '\x05'));
    loadPaletteRaw((dir + "/short.pal").c_str());
    EXPECT_EQ(workPalette[0].red, 5);
    EXPECT_EQ(workPalette[3].red, 5);     // byte 9, the last one read
    EXPECT_EQ(workPalette[3].green, 21);  // byte 10 keeps its value
    std::string longFile(800, '\x01');
    // Byte 767 is the blue of entry 255 (255 * 3 + 2), the last one that belongs to the palette;
    // 32 more follow it.
    longFile[767] = 2;
    writeAll(dir + "/long.pal", longFile);
    loadPaletteRaw((dir + "/long.pal").c_str());
    EXPECT_EQ(workPalette[255].blue, 2);
    EXPECT_EQ(workPalette[0].red, 1);
}

TEST_F(PaletteTest, TextPaletteBytes) {
    const std::string file = scratchDir() + "/neo.pal";
    workPalette[1] = {63, 0, 7};
    savePaletteText(file.c_str());
    std::string expected =
        "NeoPaint Palette File\r\n(C)1992-93 OSCS Software Development, Inc.\r\n256\r\n0 0 0\r\n63 0 7\r\n";
    for (int i = 2; i < 256; ++i) {
        expected += "0 0 0\r\n";
    }
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(PaletteTest, UnwritablePlaceSaysSoAndKeepsTheOldFile) {
    const std::string dir = scratchDir();
    StdoutCapture out;
    savePaletteRaw((dir + "/no/such/dir/x.pal").c_str());
    savePaletteText((dir + "/no/such/dir/x.txt").c_str());
    // Each call prints the message once and without a newline, so the two run together.
    EXPECT_EQ(out.take(), "PAL not found!PAL not found!");
    EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}

TEST_F(PaletteTest, ExistingFileIsReplacedOnlyWhole) {
    // A file size limit below the palette's 768 bytes makes the write fail
    // part way, in a child: the old file must survive it untouched, and
    // nothing may be left beside it.
    const std::string dir = scratchDir();
    const std::string file = dir + "/keep.pal";
    writeAll(file, "old");
    // EXPECT_EXIT runs the block in a child, so the redirected stdout, the ignored signal and the
    // size limit never reach the other tests. SIGXFSZ has to be ignored because its default action
    // would kill the child before the failed write could be reported. The flush moves the message
    // out of stdio's buffer into the pipe, where read can find it.
    EXPECT_EXIT(
        {
            // The message goes down a pipe: the limit would cut it short in
            // a file, and the test's output is one.
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], 1) < 0) std::abort();
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 100;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
            savePaletteRaw(file.c_str());
            std::fflush(stdout);
            char said[4096] = {};
            const ssize_t n = read(pipeEnds[0], said, sizeof said - 1);
            std::exit(n > 0 && std::string(said) == "\ncouldn't write " + file ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readAll(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}), 1);
}

// Names that are not regular files.  Each is handed to the loader in a
// child process that an alarm ends after 10 s, so a loader that opens a
// FIFO fails the test instead of hanging the suite.
struct NotAFile {
    // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::string (*make)(const std::string& dir);  // the path, or "" when this system has none
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the
// struct's raw bytes.
void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

std::string makeFifo(const std::string& dir) {
    const std::string path = dir + "/fifo.pal";
    return mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

const NotAFile NOT_A_FILE[] = {
    {"Fifo", makeFifo},
    {"Directory",
     [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/dir.pal");
         return dir + "/dir.pal";
     }},
    {"EndlessDevice", [](const std::string&) { return std::string(access("/dev/zero", R_OK) == 0 ? "/dev/zero" : ""); }},
    {"LinkToAFifo",
     [](const std::string& dir) {
         const std::string fifo = makeFifo(dir);
         // With an error_code a failed link gives an empty path, and so a skipped test, instead of
         // an exception.
         std::error_code ec;
         std::filesystem::create_symlink(fifo, dir + "/link.pal", ec);
         return fifo.empty() || ec ? std::string() : dir + "/link.pal";
     }},
};

class PaletteRefusesTest : public PaletteTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(PaletteRefusesTest, NamingItAndChangingNothing) {
    const std::string path = GetParam().make(scratchDir());
    if (path.empty()) {
        GTEST_SKIP() << "none on this system";
    }
    fillPattern();
    // The child compares its own copy of workPalette, since the parent's would not show a change.
    // The message is repeated on stderr so that a failed death test displays it. An alarm ends the
    // child by signal, which does not count as exit code 0.
    EXPECT_EXIT(
        {
            alarm(10);
            RGB before[PALETTE_ENTRIES];
            std::memcpy(before, workPalette, sizeof before);
            StdoutCapture out;
            loadPaletteRaw(path.c_str());
            const std::string printed = out.take();
            std::fprintf(stderr, "[%s]", printed.c_str());
            const bool same = std::memcmp(before, workPalette, sizeof before) == 0;
            std::_Exit(same && printed == "\ncouldn't read " + path + ": not a regular file" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Names, PaletteRefusesTest, ::testing::ValuesIn(NOT_A_FILE),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
