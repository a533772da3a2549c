// Writing files without losing the ones they replace.
//
// Every file the program and its front ends write goes through here: the
// bytes go to a temporary file beside the target (NAME.part), which is
// renamed over the target only once it is complete and closed.  A write
// that fails at any step removes the temporary file and leaves an existing
// target exactly as it was.
#pragma once

#include <cstdio>
#include <string>

// Where a write failed.
enum class WriteFault {
    None,
    Create,   // the temporary file could not be made
    Write,    // a write to it, or closing it, failed
    Replace,  // it could not be renamed over the target
};

// A file being written under its temporary name.
struct FileWrite {
    std::FILE* file = nullptr;  // open while the write is under way
    std::string target;
    std::string temporary;
    WriteFault fault = WriteFault::None;
    int error = 0;  // errno of the failure, 0 when there was none to tell
};

// Creates the temporary file beside target; false (fault Create) when it
// cannot be made.
bool beginFileWrite(FileWrite& w, const std::string& target);

// Appends bytes; false (fault Write) when they cannot all be written.
bool writeBytes(FileWrite& w, const void* bytes, size_t count);

// Closes the temporary file and renames it over the target.  writtenOk
// false (a writer of its own found a fault) abandons it instead.  False,
// with the fault recorded, when the target was not replaced; the temporary
// file is gone either way.
bool finishFileWrite(FileWrite& w, bool writtenOk = true);

// Closes and removes the temporary file: the target is left alone.
void abandonFileWrite(FileWrite& w);

// One line naming the file and what went wrong, e.g.
// "out.png: cannot create: Permission denied".
std::string describeWriteFault(const FileWrite& w);

// The whole file at once.  False, with a line from describeWriteFault in
// error, when it was not written.
bool writeWholeFile(const std::string& target, const std::string& bytes, std::string& error);

// The same, for the program's own files: when the temporary file cannot be
// created, prints cannotCreate (the caller's own message); when it cannot be
// written or put in place, prints "\ncouldn't write <fileName>".  False in
// both cases.
bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate);
