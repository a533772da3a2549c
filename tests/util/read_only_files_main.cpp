// read_only_files_check: every way the toolkit writes a file, tried in the
// folder the host preopened as '.' by the WebAssembly build's writer
// (util/read_only_files.cpp); a line for each, what the caller is told.
// tests/web/wasi_check.test.mjs runs it under Node's WASI, whose folder
// takes writes, and holds the lines and the folder, which must be left as
// it was.
#include <cstdio>
#include <string>

#include "util/path_kind.h"
#include "util/safe_file.h"

namespace {

const char* kindName(TargetKind k) {
    switch (k) {
    case TargetKind::NewFile: return "new file";
    case TargetKind::RegularFile: return "regular file";
    case TargetKind::Refused: return "refused";
    default: return "other";
    }
}

}  // namespace

int main() {
    std::string error;
    std::printf("whole: %d %s\n", writeWholeFile("new.txt", "bytes", error) ? 1 : 0, error.c_str());
    bool existed = true;
    std::printf("new whole: %d %d %s\n", writeNewWholeFile("kept.txt", "bytes", existed, error) ? 1 : 0,
                existed ? 1 : 0, error.c_str());
    // writeFileSafely prints its caller's message itself.
    std::printf("safely: [");
    const bool safely = writeFileSafely("new.pal", "bytes", "PAL not found!");
    std::printf("] %d %s\n", safely ? 1 : 0, lastSafeWriteFault().c_str());
    for (const char* name : {"new.txt", "kept.txt", "folder"}) {
        const WriteTarget t = checkWriteTarget(name);
        FileWrite w;
        const bool began = beginFileWrite(w, name);
        std::printf("%s: %s, %s (%s); begin %d: %s\n", name, kindName(inspectTarget(name).kind), kindName(t.kind),
                    t.reason.c_str(), began ? 1 : 0, describeWriteFault(w).c_str());
    }
    std::printf("same: %d %d, temporary: %s\n", sameFile("a/../kept.txt", "./kept.txt") ? 1 : 0,
                sameFile("kept.txt", "new.txt") ? 1 : 0, temporaryFileAt(0) == nullptr ? "none" : "some");
    return 0;
}
