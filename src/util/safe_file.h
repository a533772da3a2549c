// Writing files without losing the ones they replace.
//
// Every file the program and its front ends write goes through here.  What
// stands at the target (util/path_kind.h tells) decides how it is written:
//
//   nothing, or a regular file   the bytes go to a temporary file of a name
//                                of its own in the target's folder, created
//                                exclusively (mode 0666 minus the umask; a
//                                file it replaces lends it its permission
//                                bits), and renamed over the target only
//                                once complete and closed.  A write that
//                                fails at any step removes the temporary
//                                file and leaves an existing target exactly
//                                as it was.
//   a symbolic link              followed (relative links from their own
//                                folder, up to 40 of them); what it leads
//                                to is written by these rules, in that
//                                file's own folder.  The link stays.
//   a character device, a FIFO   written directly: such a node is a stream,
//                                not a file to replace (/dev/null discards,
//                                /dev/full fails, a FIFO feeds its reader).
//                                A FIFO no one reads is refused at once
//                                ("cannot open: a FIFO that no one reads"),
//                                never waited for.
//   this process's standard      written through stdout or stderr itself,
//   output or error              so the bytes land in order among what the
//   (/dev/stdout, /dev/fd/1 ...) program prints, whatever the stream is.
//   a directory, a block device, refused, the target untouched: a file
//   a socket                     cannot take their place, a disk is never
//                                what a picture means, and a socket cannot
//                                be opened as a file.
//
// Temporary files are named .softkit-<16 hex digits>.part: short enough
// beside any name the file system allows, never a name derived from the
// target (a planted NAME.part is never followed), and unique, so that two
// writers of one target never mix their bytes: the target ends as one
// whole file from one of them.
#pragma once

#include <cstdio>
#include <string>

#include "util/path_kind.h"

// Where a write failed.
enum class WriteFault {
    None,
    Refused,  // what stands at the target cannot be written (reason says why)
    Create,   // the temporary file, or the stream, could not be opened
    Write,    // a write to it, or closing it, failed
    Replace,  // it could not be renamed over the target
};

// A file being written: under its temporary name, or directly into a stream.
struct FileWrite {
    std::FILE* file = nullptr;  // open while the write is under way
    std::string target;         // as the caller named it
    std::string destination;    // absolute, links followed: what is replaced or written
    std::string temporary;      // absolute; empty for a direct write
    TargetKind kind = TargetKind::Refused;
    WriteFault fault = WriteFault::None;
    int error = 0;           // errno of the failure, 0 when there was none to tell
    std::string reason;      // for Refused
    int slot = -1;           // its entry among the temporary files, -1 for none
    bool noReplace = false;  // put in place only where nothing stands (writeNewWholeFile)
};

// What a write to target would meet (inspectTarget), and for a file to be
// made or replaced whether it can be, tried without making anything: the
// folder is there and may be written into, the name fits in it (else
// Refused, reason "cannot create" with the errno: ENOENT, EACCES, EROFS,
// ENAMETOOLONG, ...), the file replaced may be written (else "cannot
// replace it").  A stream is not opened: a FIFO's reader would see the end
// of its input.
WriteTarget checkWriteTarget(const std::string& target);

// Opens the write: the temporary file beside the destination, or the
// stream.  False (fault Refused or Create) when it cannot be had; a name
// too long for its folder or a folder that cannot be written into is a
// Create fault with its errno, before any file is made.
bool beginFileWrite(FileWrite& w, const std::string& target);

// Appends bytes; false (fault Write) when they cannot all be written.
bool writeBytes(FileWrite& w, const void* bytes, size_t count);

// Closes the temporary file and renames it over the target (a stream is
// flushed and closed).  writtenOk false (a writer of its own found a fault)
// abandons it instead.  False, with the fault recorded, when the target was
// not replaced; the temporary file is gone either way.
bool finishFileWrite(FileWrite& w, bool writtenOk = true);

// Closes and removes the temporary file: the target is left alone.
void abandonFileWrite(FileWrite& w);

// One line naming the file and what went wrong, e.g.
// "out.png: cannot create: Permission denied".
std::string describeWriteFault(const FileWrite& w);

// The whole file at once.  False, with a line from describeWriteFault in
// error, when it was not written.
bool writeWholeFile(const std::string& target, const std::string& bytes, std::string& error);

// The whole file at once, only where nothing stands yet: the complete file
// takes the name by a link, which no file, link or node already there
// gives way to.  False, with a line in error, when it was not written;
// existed is true when that was because the name was taken.
bool writeNewWholeFile(const std::string& target, const std::string& bytes, bool& existed, std::string& error);

// The same, for the program's own files: when the target cannot be had
// (refused, or its temporary file not created), prints cannotCreate (the
// caller's own message); when it cannot be written or put in place, prints
// "\ncouldn't write <fileName>".  False in both cases.
bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate);

// What became of the last writeFileSafely call: empty when it put its file
// in place, otherwise a line from describeWriteFault.  The program's save
// routines return nothing, as they always did; a tool or a front end that
// called one asks here.
const std::string& lastSafeWriteFault();

// The temporary files being written at this moment, for a signal handler
// that must remove them before the process dies: slot 0 to
// TEMPORARY_SLOTS - 1, nullptr for a free slot.  Reads only memory that is
// complete before a slot is marked in use, so it may be called from a
// handler; the path is absolute.
constexpr int TEMPORARY_SLOTS = 16;
const char* temporaryFileAt(int slot);
