#include "util/input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A file of n bytes whose every byte tells its place, so that a chunk
// dropped, doubled or cut at a boundary shows.
std::string patterned(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

std::string writtenFile(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// Sizes around the reader's 64 KiB steps, each read with a limit of its own
// size (all of it, byte for byte) and of one byte less (too large, nothing
// kept).
TEST(InputFileTest, ReadsWholeFilesAcrossItsStepsAndRefusesOneBytePastTheLimit) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{3 * 65536 + 100}}) {
        SCOPED_TRACE(size);
        const std::string bytes = patterned(size);
        const std::string path = writtenFile("input_file_" + std::to_string(size), bytes);
        std::string read = "left over";
        InputCheck check;
        ASSERT_TRUE(readInputFile(path, size, read, check));
        EXPECT_EQ(check.fault, InputFault::None);
        EXPECT_TRUE(read == bytes);
        if (size > 0) {
            InputCheck over;
            EXPECT_FALSE(readInputFile(path, size - 1, read, over));
            EXPECT_EQ(over.fault, InputFault::TooLarge);
            EXPECT_TRUE(read.empty());
        }
        std::filesystem::remove(path);
    }
}

}  // namespace
