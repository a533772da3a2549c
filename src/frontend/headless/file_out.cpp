/*
 * Puts a string of bytes on disk so that path changes only by the final rename: the bytes go to
 * path.part first, and a failed write, close or rename removes that file again.
 */
#include "frontend/headless/file_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace headless {

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose may set errno itself, so the reason for a short fwrite is kept before it.
    const int savedErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = path + ": cannot write: " + std::strerror(written ? errno : savedErrno);
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace: " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace headless
