#include "sprites/bank.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/devices.h"
#include "sprite_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BankTest : public SpriteTest {};

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A bank file made by hand: the size table, then each block filled with
// (slot + 1) * 10 + byte index.
Bytes bankFile(const std::vector<BMapSize>& sizes) {
    Bytes file(510, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        file[2 * i] = sizes[i].width;
        file[2 * i + 1] = sizes[i].height;
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (int k = 0; k < sizes[i].width * sizes[i].height; ++k) {
            file.push_back(static_cast<uint8_t>((i + 1) * 10 + k));
        }
    }
    return file;
}

bool slotHoldsBlock(int slot, BMapSize size) {
    if (bmapTable.pixels[slot] == nullptr || bmapTable.size[slot].width != size.width ||
        bmapTable.size[slot].height != size.height) {
        return false;
    }
    for (int k = 0; k < size.width * size.height; ++k) {
        if (bmapTable.pixels[slot][k] != static_cast<uint8_t>((slot + 1) * 10 + k)) {
            return false;
        }
    }
    return true;
}

bool slotEmpty(int slot) {
    return bmapTable.pixels[slot] == nullptr && bmapTable.size[slot].width == 0 &&
           bmapTable.size[slot].height == 0;
}

TEST_F(BankTest, NewBMapTakesTheLowestFreeSlotWithAZeroedBlock) {
    EXPECT_EQ(newBMap(16, 8), 0);
    EXPECT_EQ(bmapTable.size[0].width, 16);
    EXPECT_EQ(bmapTable.size[0].height, 8);
    for (int k = 0; k < 128; ++k) {
        ASSERT_EQ(bmapTable.pixels[0][k], 0) << k;
    }
    EXPECT_EQ(newBMap(3, 2), 1);
    EXPECT_EQ(bmapTable.size[1].width, 3);
}

TEST_F(BankTest, SizesAreStoredAsTheirLowEightBits) {
    const uint8_t slot = newBMap(300, -2);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(bmapTable.size[0].width, 300 & 0xFF);
    EXPECT_EQ(bmapTable.size[0].height, 254);
    // The block holds at least what the stored sizes say the blitters read.
    const BMap b = getBMap(0);
    uint8_t sum = 0;
    for (int k = 0; k < b.width * b.height; ++k) {
        sum = static_cast<uint8_t>(sum + b.pixels[k]);
    }
    EXPECT_EQ(sum, 0);
}

TEST_F(BankTest, TheTwoHundredAndFiftySixthBMapFindsNoRoom) {
    for (int i = 0; i < MAX_BMAPS; ++i) {
        ASSERT_EQ(newBMap(2, 2), i);
    }
    StdoutCapture out;
    EXPECT_EQ(newBMap(2, 2), NO_BMAP);
    EXPECT_EQ(out.take(), "Out of bmap room");
    EXPECT_EQ(bmapTable.size[254].width, 2);
}

TEST_F(BankTest, OutOfRangeSlotsReadAsEmpty) {
    newBMap(4, 4);
    for (int16_t slot : {int16_t(-1), int16_t(255), int16_t(256), int16_t(-32768), int16_t(32767)}) {
        const BMap b = getBMap(slot);
        EXPECT_EQ(b.pixels, nullptr) << slot;
        EXPECT_EQ(b.width, 0) << slot;
    }
}

TEST_F(BankTest, SaveAndLoadGiveBackTheBitmaps) {
    const std::string file = scratchDir() + "/two.bnk";
    ASSERT_EQ(newBMap(16, 8), 0);
    ASSERT_EQ(newBMap(3, 2), 1);
    for (int k = 0; k < 128; ++k) bmapTable.pixels[0][k] = static_cast<uint8_t>(10 + k);
    for (int k = 0; k < 6; ++k) bmapTable.pixels[1][k] = static_cast<uint8_t>(20 + k);
    saveBank(file.c_str());
    const Bytes bytes = readAll(file);
    ASSERT_EQ(bytes.size(), 644u);
    EXPECT_EQ(bytes[0], 16);
    EXPECT_EQ(bytes[1], 8);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 2);
    EXPECT_EQ(bytes[510], 10);
    EXPECT_EQ(bytes[638], 20);

    freeBank();
    loadBank(file.c_str());
    EXPECT_TRUE(slotHoldsBlock(0, {16, 8}));
    EXPECT_TRUE(slotHoldsBlock(1, {3, 2}));
    EXPECT_TRUE(slotEmpty(2));
    // Nothing left beside it: the temporary file became the bank.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()),
                            std::filesystem::directory_iterator{}),
              1);
}

TEST_F(BankTest, AnEmptyBankIsTheSizeTableAlone) {
    const std::string file = scratchDir() + "/empty.bnk";
    saveBank(file.c_str());
    EXPECT_EQ(readAll(file), Bytes(510, 0));
    loadBank(file.c_str());
    for (int i = 0; i < MAX_BMAPS; ++i) {
        ASSERT_TRUE(slotEmpty(i)) << i;
    }
}

TEST_F(BankTest, SavingStopsAtTheFirstFreeSlot) {
    const std::string file = scratchDir() + "/gap.bnk";
    newBMap(2, 2);
    newBMap(3, 3);
    newBMap(4, 4);
    // Take slot 1 away by hand: the file then holds slot 0's block alone,
    // while the size table is written as it stands.
    std::free(bmapTable.pixels[1]);
    bmapTable.pixels[1] = nullptr;
    saveBank(file.c_str());
    const Bytes bytes = readAll(file);
    EXPECT_EQ(bytes.size(), 510u + 4u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[4], 4);
}

// Files cut short at various points load the slots whose blocks are whole.
struct Cut {
    const char* name;
    std::size_t length;  // bytes kept of the four-slot file
    int whole;           // slots that load
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class BankCutTest : public BankTest, public ::testing::WithParamInterface<Cut> {};

const std::vector<BMapSize> FOUR = {{4, 2}, {3, 3}, {5, 1}, {6, 4}};  // 8, 9, 5, 24 bytes

TEST_P(BankCutTest, LoadsTheBlocksReadWhole) {
    const Cut cut = GetParam();
    const std::string file = scratchDir() + "/cut.bnk";
    Bytes bytes = bankFile(FOUR);
    ASSERT_EQ(bytes.size(), 510u + 8 + 9 + 5 + 24);
    bytes.resize(cut.length);
    writeAll(file, bytes);
    StdoutCapture out;
    loadBank(file.c_str());
    EXPECT_EQ(out.take(), "");
    for (int i = 0; i < cut.whole; ++i) {
        EXPECT_TRUE(slotHoldsBlock(i, FOUR[i])) << i;
    }
    EXPECT_TRUE(slotEmpty(cut.whole));
    for (int i = cut.whole; i < MAX_BMAPS; ++i) {
        EXPECT_EQ(bmapTable.pixels[i], nullptr) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, BankCutTest,
                         ::testing::Values(Cut{"Whole", 556, 4}, Cut{"InSlot3", 510 + 8 + 9 + 5 + 10, 3},
                                           Cut{"BeforeSlot3", 510 + 8 + 9 + 5, 3},
                                           Cut{"OneByteIntoSlot1", 510 + 8 + 1, 1},
                                           Cut{"AtTheFirstBlock", 510, 0}, Cut{"InTheTable", 300, 0},
                                           Cut{"Empty", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BankTest, AShortSizeTableKeepsTheRestOfTheOldTable) {
    const std::string file = scratchDir() + "/short.bnk";
    bmapTable.size[200] = {7, 9};
    Bytes bytes(100, 0);
    bytes[0] = 4;
    bytes[1] = 4;
    writeAll(file, bytes);
    loadBank(file.c_str());
    EXPECT_TRUE(slotEmpty(0));
    EXPECT_EQ(bmapTable.size[200].width, 7);
    EXPECT_EQ(bmapTable.size[200].height, 9);
}

TEST_F(BankTest, AZeroSizeEndsTheLoad) {
    const std::string file = scratchDir() + "/zero.bnk";
    writeAll(file, bankFile({{2, 2}, {0, 5}, {2, 2}}));
    loadBank(file.c_str());
    EXPECT_TRUE(slotHoldsBlock(0, {2, 2}));
    EXPECT_TRUE(slotEmpty(1));
    // Slot 2 is never made; its size pair stays as the table read it.
    EXPECT_EQ(bmapTable.pixels[2], nullptr);
    EXPECT_EQ(bmapTable.size[2].width, 2);
}

TEST_F(BankTest, ExtraBytesAfterTheBlocksAreIgnored) {
    const std::string file = scratchDir() + "/long.bnk";
    Bytes bytes = bankFile({{2, 2}});
    bytes.insert(bytes.end(), 1000, 0x55);
    writeAll(file, bytes);
    loadBank(file.c_str());
    EXPECT_TRUE(slotHoldsBlock(0, {2, 2}));
    EXPECT_TRUE(slotEmpty(1));
}

TEST_F(BankTest, LoadingIntoAFullSlotZeroChangesNothing) {
    const std::string file = scratchDir() + "/busy.bnk";
    writeAll(file, bankFile({{2, 2}, {3, 3}}));
    newBMap(5, 5);
    uint8_t* before = bmapTable.pixels[0];
    StdoutCapture out;
    loadBank(file.c_str());
    EXPECT_EQ(out.take(), "BMaps already exists! Must be deallocated first!");
    EXPECT_EQ(bmapTable.pixels[0], before);
    EXPECT_EQ(bmapTable.size[0].width, 5);
    EXPECT_TRUE(slotEmpty(1));
}

TEST_F(BankTest, ClearBankForgetsAndFreeBankReleases) {
    newBMap(2, 2);
    uint8_t* block = bmapTable.pixels[0];
    clearBank();
    EXPECT_TRUE(slotEmpty(0));
    EXPECT_EQ(newBMap(3, 3), 0);
    std::free(block);  // forgotten by the bank, still ours to release
    freeBank();
    EXPECT_TRUE(slotEmpty(0));
}

// The missing file ends the program with status 1 after handing back the
// text screen and the keyboard.  The child reports what it saw at exit.
std::string exitCapture;

void reportAtExit() {
    std::fflush(stdout);
    std::ifstream in(exitCapture);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "printed [%s] mode %d handler %s\n", printed.c_str(), pc::vga.mode,
                 pc::getKeyboardVector() == &pc::defaultKeyboardHandler ? "default" : "ours");
}

TEST_F(BankTest, AMissingFileEndsTheProgramWithStatusOne) {
    const std::string dir = scratchDir();
    exitCapture = dir + "/stdout.txt";
    const std::string missing = dir + "/nowhere.bnk";
    EXPECT_EXIT(
        {
            StdoutCapture quiet;
            startGraphics();
            (void)quiet.take();
            ASSERT_EQ(pc::getKeyboardVector(), &keyboardIsr);
            if (std::freopen(exitCapture.c_str(), "w", stdout) == nullptr) std::abort();
            std::atexit(reportAtExit);
            loadBank(missing.c_str());
        },
        ::testing::ExitedWithCode(1),
        "printed \\[Damnit qorv, the file's not here!\\] mode 3 handler default");
}

// A FIFO or a directory in the bank file's place ends the program the same
// way, naming it, before anything opens it; an alarm ends a child that
// blocks on the FIFO after 10 s.
class BankRefusesTest : public BankTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BankRefusesTest, EndingTheProgramWithStatusOne) {
    const std::string dir = scratchDir();
    exitCapture = dir + "/stdout.txt";
    const std::string path = dir + "/" + GetParam();
    if (std::string(GetParam()) == "fifo.bnk") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        std::filesystem::create_directory(path);
    }
    EXPECT_EXIT(
        {
            alarm(10);
            StdoutCapture quiet;
            startGraphics();
            (void)quiet.take();
            if (std::freopen(exitCapture.c_str(), "w", stdout) == nullptr) std::abort();
            std::atexit(reportAtExit);
            loadBank(path.c_str());
        },
        ::testing::ExitedWithCode(1),
        "printed \\[\ncouldn't read " + dir + "/" + GetParam() + ": not a regular file\\] mode 3 handler default");
}

INSTANTIATE_TEST_SUITE_P(Names, BankRefusesTest, ::testing::Values("fifo.bnk", "dir.bnk"));

TEST_F(BankTest, SaveReportsAFileItCannotCreate) {
    const std::string file = scratchDir() + "/no/such/dir/x.bnk";
    newBMap(2, 2);
    StdoutCapture out;
    saveBank(file.c_str());
    EXPECT_EQ(out.take(), "\ncouldn't create " + file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BankTest, NoFileNameIsAFileThatCannotBeHad) {
    StdoutCapture out;
    saveBank(nullptr);
    saveBank("");
    EXPECT_EQ(out.take(), "\ncouldn't create \ncouldn't create ");
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
            loadBank(nullptr);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(BankTest, AFailedSaveLeavesTheOldFileAsItWas) {
    const std::string dir = scratchDir();
    const std::string file = dir + "/keep.bnk";
    writeAll(file, bankFile({{2, 2}}));
    newBMap(9, 9);
    // A file size limit below the new bank's size makes the write fail part
    // way, in a child; the old bank stays as it was, nothing beside it.
    EXPECT_EXIT(
        {
            // The message goes down a pipe: the limit would cut it short in
            // a file, and the test's output is one.
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], 1) < 0) std::abort();
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 200;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
            saveBank(file.c_str());
            std::fflush(stdout);
            char said[4096] = {};
            const ssize_t n = read(pipeEnds[0], said, sizeof said - 1);
            std::exit(n > 0 && std::string(said) == "\ncouldn't write " + file ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readAll(file), bankFile({{2, 2}}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}), 1);
}

// A capped address space and AddressSanitizer's shadow memory do not mix.
#define BANK_CAN_LIMIT_MEMORY 1
#if defined(__SANITIZE_ADDRESS__)
#undef BANK_CAN_LIMIT_MEMORY
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef BANK_CAN_LIMIT_MEMORY
#endif
#endif

#ifdef BANK_CAN_LIMIT_MEMORY
TEST_F(BankTest, AFailedAllocationReturnsNoBMap) {
    // In a child: cap the address space, use up the heap, then ask for a
    // block.  Exit status 3 means NO_BMAP came back and slot 0 stayed free;
    // the message goes to standard error to be matched.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            std::setvbuf(stdout, nullptr, _IONBF, 0);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 512ull << 20;
            setrlimit(RLIMIT_AS, &limit);
            // Through a volatile, so the compiler cannot drop the allocations.
            void* volatile taken = nullptr;
            do {
                taken = std::malloc(1 << 16);
            } while (taken != nullptr);
            do {
                taken = std::malloc(64);
            } while (taken != nullptr);
            const uint8_t slot = newBMap(255, 255);
            std::_Exit(slot == NO_BMAP && bmapTable.pixels[0] == nullptr ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "^\ncouldn't allocate bmap$");
}
#endif

}  // namespace
