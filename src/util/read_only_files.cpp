// util/path_kind.h and util/safe_file.h where nothing can be written: the
// WebAssembly build, whose hosts (the page's and the toolkit's pages', both
// web/wasi.js) give the module a read-only file system, every file it
// opens for writing refused with EROFS.  What path_kind.cpp and
// safe_file.cpp do before that refusal (following links, temporary names,
// permission checks, renames) would end in it all the same; here a write
// is refused at once, as "cannot create: Read-only file system", and
// nothing else changes: a caller sees the fault it saw before, one step
// sooner, and the module is spared the code that could never succeed.
//
// Reading is untouched (util/input_file.h).  Names are compared by their
// text made normal (the module's names are all relative to its one
// folder): with no links to be made, two names reach one file only when
// they spell one path.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "util/path_kind.h"
#include "util/safe_file.h"

namespace fs = std::filesystem;

namespace {

std::string lastSafeFault = "no file written yet";

std::string normalPath(const std::string& name) { return fs::path(name).lexically_normal().string(); }

}  // namespace

WriteTarget inspectTarget(const std::string& target) {
    WriteTarget t;
    t.path = target;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            t.kind = TargetKind::NewFile;
        } else {
            t.error = errno;
            t.reason = "cannot be looked at";
        }
        return t;
    }
    if (S_ISREG(st.st_mode)) {
        t.kind = TargetKind::RegularFile;
    } else {
        t.reason = S_ISDIR(st.st_mode) ? "is a directory" : "is not a file";
    }
    return t;
}

bool sameFile(const std::string& a, const std::string& b) { return normalPath(a) == normalPath(b); }

bool outputsCollide(const std::string& a, const std::string& b) { return sameFile(a, b); }

bool outputReplacesInput(const std::string& output, const std::string& input) { return sameFile(output, input); }

WriteTarget checkWriteTarget(const std::string& target) {
    WriteTarget t = inspectTarget(target);
    if (t.kind != TargetKind::Refused) {
        t.kind = TargetKind::Refused;
        t.reason = "cannot create";
        t.error = EROFS;
    }
    return t;
}

bool beginFileWrite(FileWrite& w, const std::string& target) {
    w = FileWrite{};
    w.target = target;
    const WriteTarget t = inspectTarget(target);
    w.destination = t.path;
    w.kind = t.kind;
    if (t.kind == TargetKind::Refused) {
        w.fault = WriteFault::Refused;
        w.reason = t.reason;
        w.error = t.error;
    } else {
        w.fault = WriteFault::Create;
        w.error = EROFS;
    }
    return false;
}

bool writeBytes(FileWrite& w, const void*, size_t) {
    if (w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
        w.error = EROFS;
    }
    return false;
}

bool finishFileWrite(FileWrite& w, bool) {
    if (w.fault == WriteFault::None) {
        w.fault = WriteFault::Write;
        w.error = EROFS;
    }
    return false;
}

void abandonFileWrite(FileWrite&) {}

std::string describeWriteFault(const FileWrite& w) {
    std::string what = "cannot write";
    if (w.fault == WriteFault::Refused) {
        what = w.reason;
    } else if (w.fault == WriteFault::Create) {
        what = "cannot create";
    }
    std::string line = w.target + ": " + what;
    if (w.error != 0) {
        line += std::string(": ") + std::strerror(w.error);
    }
    return line;
}

bool writeWholeFile(const std::string& target, const std::string&, std::string& error) {
    FileWrite w;
    beginFileWrite(w, target);
    error = describeWriteFault(w);
    return false;
}

bool writeNewWholeFile(const std::string& target, const std::string& bytes, bool& existed, std::string& error) {
    existed = false;
    return writeWholeFile(target, bytes, error);
}

bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate) {
    if (fileName == nullptr || *fileName == '\0') {
        lastSafeFault = "no file name";
    } else {
        writeWholeFile(fileName, bytes, lastSafeFault);
    }
    std::printf("%s", cannotCreate);
    return false;
}

const std::string& lastSafeWriteFault() { return lastSafeFault; }

const char* temporaryFileAt(int) { return nullptr; }
