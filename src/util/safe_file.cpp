#include "util/safe_file.h"

#include <cstdio>

bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate) {
    const std::string temporary = std::string(fileName) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        std::printf("%s", cannotCreate);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), fileName) != 0) {
        std::remove(temporary.c_str());
        std::printf("\ncouldn't write %s", fileName);
        return false;
    }
    return true;
}
