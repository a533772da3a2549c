#include "util/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names tried before a folder is given up on; each is 64 random bits, so a
// second try is already a rarity.
constexpr int NAME_TRIES = 64;
constexpr size_t TEMPORARY_PATH_BYTES = 4096 + 256;
// The longest path a system call takes, its closing NUL included.
#ifdef PATH_MAX
constexpr size_t PATH_BYTES = PATH_MAX;
#else
constexpr size_t PATH_BYTES = 4096;
#endif

std::string lastSafeFault = "no file written yet";

// --- the temporary files of this moment, for a signal handler -----------------

struct PendingTemporary {
    volatile std::sig_atomic_t used = 0;
    char path[TEMPORARY_PATH_BYTES] = {};
};

PendingTemporary pendingTemporaries[TEMPORARY_SLOTS];

// The path is complete before the slot reads as used, so a handler that
// sees the mark sees the whole name.
int holdSlot(const std::string& path) {
    if (path.size() >= TEMPORARY_PATH_BYTES) {
        return -1;
    }
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        PendingTemporary& p = pendingTemporaries[i];
        if (p.used == 0) {
            std::memcpy(p.path, path.c_str(), path.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            p.used = 1;
            return i;
        }
    }
    return -1;
}

void releaseSlot(int& slot) {
    if (slot >= 0 && slot < TEMPORARY_SLOTS) {
        pendingTemporaries[slot].used = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    slot = -1;
}

// --- names ---------------------------------------------------------------------

uint64_t nameBits() {
    static std::mt19937_64 generator = [] {
        uint64_t seed = 0;
#if defined(__wasi__)
        // The WebAssembly build has no exceptions (its libc++ is built
        // without them): a device that cannot be read ends the program.
        std::random_device device;
        seed = (static_cast<uint64_t>(device()) << 32) ^ device();
#else
        try {
            std::random_device device;
            seed = (static_cast<uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            // No entropy source: the clock and an address below still differ.
        }
#endif
        seed ^= reinterpret_cast<uintptr_t>(&seed);
        return std::mt19937_64(seed);
    }();
    // The clock goes in at every name, so that processes forked from one
    // parent, which share the generator's state, still draw apart.
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return generator() ^ (now * 0x9E3779B97F4A7C15ull);
}

std::string temporaryName() {
    static const char digits[] = "0123456789abcdef";
    uint64_t bits = nameBits();
    std::string name = ".softkit-";
    for (int i = 0; i < 16; ++i) {
        name += digits[bits & 15];
        bits >>= 4;
    }
    return name + ".part";
}

// Why a file could not be made at destination, as an errno value, 0 when
// it could: told before anything is made, so that a name too long for its
// folder, a folder that is not there, may not be written into or is on a
// read-only disk is said as that at once.
int creationFault(const fs::path& destination) {
    const fs::path folder = destination.parent_path();
    const std::string name = destination.filename().string();
    if (destination.string().size() >= PATH_BYTES) {
        return ENAMETOOLONG;
    }
    struct stat st {};
    errno = 0;
    if (::stat(folder.c_str(), &st) != 0) {
        return errno != 0 ? errno : ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ENOTDIR;
    }
#if defined(__wasi__)
    const long nameMax = 255;
#else
    errno = 0;
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
#endif
    if (nameMax > 0 && name.size() > static_cast<size_t>(nameMax)) {
        return ENAMETOOLONG;
    }
#if !defined(__wasi__)
    errno = 0;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return errno != 0 ? errno : EACCES;
    }
#endif
    return 0;
}

// A file this process may not write is not replaced behind its back: the
// test is an open for update, which changes nothing.  0, or the errno.
int replaceFault(const std::string& path) {
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "r+b");
    if (probe == nullptr) {
        return errno != 0 ? errno : EACCES;
    }
    std::fclose(probe);
    return 0;
}

// A character device, a FIFO or another process's open file, opened to be
// written directly.  A FIFO is opened without waiting: with no one reading
// it the open fails at once (ENXIO) instead of blocking until a reader
// comes; once open, writes wait for the reader as writes to a pipe do.
// Nothing is buffered, so a write that fails (a stop signal interrupting
// it) leaves nothing for the close to try again.
bool openStream(FileWrite& w, const std::string& path) {
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        w.fault = WriteFault::Create;
        w.error = errno;
        std::error_code ec;
        if (w.error == ENXIO && fs::status(path, ec).type() == fs::file_type::fifo) {
            w.reason = "a FIFO that no one reads";
            w.error = 0;
        }
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || (w.file = ::fdopen(fd, "ab")) == nullptr) {
        w.fault = WriteFault::Create;
        w.error = errno;
        ::close(fd);
        return false;
    }
    std::setvbuf(w.file, nullptr, _IONBF, 0);
    return true;
}

}  // namespace

WriteTarget checkWriteTarget(const std::string& target) {
    WriteTarget t = inspectTarget(target);
    int error = 0;
    if (t.kind == TargetKind::NewFile || t.kind == TargetKind::RegularFile) {
        error = creationFault(fs::path(t.path));
        if (error != 0) {
            t.reason = "cannot create";
        } else if (t.kind == TargetKind::RegularFile && (error = replaceFault(t.path)) != 0) {
            t.reason = "cannot replace it";
        }
    }
    if (error != 0) {
        t.kind = TargetKind::Refused;
        t.error = error;
    }
    return t;
}

bool beginFileWrite(FileWrite& w, const std::string& target) {
    w = FileWrite{};
    w.target = target;
    const WriteTarget t = inspectTarget(target);
    w.kind = t.kind;
    w.destination = t.path;
    switch (t.kind) {
    case TargetKind::Refused:
        w.fault = WriteFault::Refused;
        w.reason = t.reason;
        w.error = t.error;
        return false;
    case TargetKind::StandardOutput:
        w.file = stdout;
        return true;
    case TargetKind::StandardError:
        std::fflush(stdout);
        w.file = stderr;
        return true;
    case TargetKind::Stream:
    case TargetKind::OpenFile:
        // Whatever the program printed goes out first, in case the stream
        // shares its end with standard output.  Appending truncates nothing.
        std::fflush(stdout);
        return openStream(w, t.path);
    case TargetKind::NewFile:
    case TargetKind::RegularFile:
        break;
    }
    const fs::path destination(t.path);
    std::error_code ec;
    if (const int error = creationFault(destination); error != 0) {
        w.fault = WriteFault::Create;
        w.error = error;
        return false;
    }
    if (t.kind == TargetKind::RegularFile) {
        if (const int error = replaceFault(t.path); error != 0) {
            w.fault = WriteFault::Refused;
            w.reason = "cannot replace it";
            w.error = error;
            return false;
        }
    }
    const fs::path folder = destination.parent_path();
    for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
        w.temporary = (folder / temporaryName()).string();
        w.slot = holdSlot(w.temporary);
        errno = 0;
        // "x": created here or not at all, so no planted name is followed.
        w.file = std::fopen(w.temporary.c_str(), "wbx");
        if (w.file != nullptr) {
            break;
        }
        w.error = errno;
        releaseSlot(w.slot);
        if (w.error != EEXIST) {
            break;
        }
    }
    if (w.file == nullptr) {
        w.temporary.clear();
        w.fault = WriteFault::Create;
        return false;
    }
    w.error = 0;
    if (t.kind == TargetKind::RegularFile) {
        // The new file takes the permissions of the one it replaces, before
        // it holds a byte.
        const fs::perms old = fs::status(destination, ec).permissions();
        if (!ec) {
            fs::permissions(w.temporary, old & fs::perms::all,
                            fs::perm_options::replace | fs::perm_options::nofollow, ec);
        }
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

namespace {

bool standardStream(const FileWrite& w) {
    return w.kind == TargetKind::StandardOutput || w.kind == TargetKind::StandardError;
}

void dropTemporary(FileWrite& w) {
    if (!w.temporary.empty()) {
        std::remove(w.temporary.c_str());
    }
    releaseSlot(w.slot);
}

}  // namespace

bool finishFileWrite(FileWrite& w, bool writtenOk) {
    if (w.file == nullptr) {
        return false;
    }
    if (!writtenOk && w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
    }
    errno = 0;
    // Buffered bytes meet a full disk only here, at the close.
    const bool closed = standardStream(w) ? std::fflush(w.file) == 0 : std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!closed && w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
        w.error = errno;
    }
    if (w.temporary.empty()) {
        return w.fault == WriteFault::None;  // written directly: nothing to put in place
    }
    if (w.fault == WriteFault::None) {
        // The name may have changed hands while the file was written; a
        // node that is not a file (or a link, which is replaced, not
        // followed, by the rename) is never replaced.
        std::error_code ec;
        const fs::file_type now = fs::symlink_status(w.destination, ec).type();
        if (ec && now != fs::file_type::not_found) {
            // The name cannot be looked at (too long, a folder on the way
            // no longer searchable): said as what it is.
            w.fault = WriteFault::Replace;
            w.error = ec.value();
        } else if (now != fs::file_type::not_found && now != fs::file_type::regular &&
                   now != fs::file_type::symlink) {
            w.fault = WriteFault::Replace;
            w.reason = "it is no longer a file";
        } else {
            errno = 0;
            if (w.noReplace) {
                // The link fails (EEXIST) if anything took the name meanwhile.
                // A file system without hard links gets the rename, once the
                // name is seen free.
                if (::link(w.temporary.c_str(), w.destination.c_str()) == 0) {
                    dropTemporary(w);
                    return true;
                }
                const int linkError = errno;
                if ((linkError == EPERM || linkError == EOPNOTSUPP) &&
                    fs::symlink_status(w.destination, ec).type() == fs::file_type::not_found &&
                    std::rename(w.temporary.c_str(), w.destination.c_str()) == 0) {
                    releaseSlot(w.slot);
                    return true;
                }
                errno = linkError;
            } else if (std::rename(w.temporary.c_str(), w.destination.c_str()) == 0) {
                releaseSlot(w.slot);
                return true;
            }
            w.fault = WriteFault::Replace;
            w.error = errno;
        }
    }
    dropTemporary(w);
    return false;
}

void abandonFileWrite(FileWrite& w) {
    if (w.file != nullptr) {
        if (standardStream(w)) {
            std::fflush(w.file);
        } else {
            std::fclose(w.file);
        }
        w.file = nullptr;
    }
    dropTemporary(w);
}

std::string describeWriteFault(const FileWrite& w) {
    std::string what = "cannot write";
    switch (w.fault) {
    case WriteFault::Refused:
        what = w.reason;
        break;
    case WriteFault::Create:
        what = w.kind == TargetKind::Stream || w.kind == TargetKind::OpenFile ? "cannot open" : "cannot create";
        if (!w.reason.empty()) {
            what += ": " + w.reason;
        }
        break;
    case WriteFault::Replace:
        what = w.reason.empty() ? "cannot replace" : "cannot replace: " + w.reason;
        break;
    case WriteFault::None:
    case WriteFault::Write:
        break;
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

bool writeNewWholeFile(const std::string& target, const std::string& bytes, bool& existed, std::string& error) {
    existed = false;
    FileWrite w;
    w.target = target;
    if (inspectTarget(target).kind != TargetKind::NewFile) {
        existed = true;
        w.fault = WriteFault::Refused;
        w.reason = "is there already";
    } else if (beginFileWrite(w, target)) {
        w.noReplace = true;
        writeBytes(w, bytes.data(), bytes.size());
        if (finishFileWrite(w)) {
            return true;
        }
        existed = w.fault == WriteFault::Replace && w.error == EEXIST;
    }
    error = describeWriteFault(w);
    return false;
}

bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate) {
    FileWrite w;
    if (fileName == nullptr || *fileName == '\0') {
        lastSafeFault = "no file name";
        std::printf("%s", cannotCreate);
        return false;
    }
    if (!beginFileWrite(w, fileName)) {
        lastSafeFault = describeWriteFault(w);
        std::printf("%s", cannotCreate);
        return false;
    }
    writeBytes(w, bytes.data(), bytes.size());
    if (!finishFileWrite(w)) {
        lastSafeFault = describeWriteFault(w);
        std::printf("\ncouldn't write %s", fileName);
        return false;
    }
    lastSafeFault.clear();
    return true;
}

const std::string& lastSafeWriteFault() { return lastSafeFault; }

const char* temporaryFileAt(int slot) {
    if (slot < 0 || slot >= TEMPORARY_SLOTS || pendingTemporaries[slot].used == 0) {
        return nullptr;
    }
    return pendingTemporaries[slot].path;
}
