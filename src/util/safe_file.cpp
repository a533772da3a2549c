#include "util/safe_file.h"

#include <cerrno>
#include <cstring>

bool beginFileWrite(FileWrite& w, const std::string& target) {
    w = FileWrite{};
    w.target = target;
    w.temporary = target + ".part";
    errno = 0;
    w.file = std::fopen(w.temporary.c_str(), "wb");
    if (w.file == nullptr) {
        w.fault = WriteFault::Create;
        w.error = errno;
        return false;
    }
    return true;
}

bool writeBytes(FileWrite& w, const void* bytes, size_t count) {
    if (w.file == nullptr || w.fault != WriteFault::None) {
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, w.file) != count) {
        w.fault = WriteFault::Write;
        w.error = errno;
        return false;
    }
    return true;
}

bool finishFileWrite(FileWrite& w, bool writtenOk) {
    if (w.file == nullptr) {
        return false;
    }
    if (!writtenOk && w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
    }
    errno = 0;
    // Buffered bytes meet a full disk only here, at the close.
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!closed && w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
        w.error = errno;
    }
    if (w.fault == WriteFault::None) {
        errno = 0;
        if (std::rename(w.temporary.c_str(), w.target.c_str()) == 0) {
            return true;
        }
        w.fault = WriteFault::Replace;
        w.error = errno;
    }
    std::remove(w.temporary.c_str());
    return false;
}

void abandonFileWrite(FileWrite& w) {
    if (w.file != nullptr) {
        std::fclose(w.file);
        w.file = nullptr;
        std::remove(w.temporary.c_str());
    }
}

std::string describeWriteFault(const FileWrite& w) {
    const char* what = "cannot write";
    if (w.fault == WriteFault::Create) {
        what = "cannot create";
    } else if (w.fault == WriteFault::Replace) {
        what = "cannot replace";
    }
    std::string line = w.target + ": " + what;
    if (w.error != 0) {
        line += std::string(": ") + std::strerror(w.error);
    }
    return line;
}

bool writeWholeFile(const std::string& target, const std::string& bytes, std::string& error) {
    FileWrite w;
    if (beginFileWrite(w, target)) {
        writeBytes(w, bytes.data(), bytes.size());
        if (finishFileWrite(w)) {
            return true;
        }
    }
    error = describeWriteFault(w);
    return false;
}

bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate) {
    FileWrite w;
    if (fileName == nullptr || *fileName == '\0' || !beginFileWrite(w, fileName)) {
        std::printf("%s", cannotCreate);
        return false;
    }
    writeBytes(w, bytes.data(), bytes.size());
    if (!finishFileWrite(w)) {
        std::printf("\ncouldn't write %s", fileName);
        return false;
    }
    return true;
}
