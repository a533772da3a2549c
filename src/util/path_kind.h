// What a path stands for: the node a name reaches once its links are
// followed, what kind of node that is to a writer, and whether two names
// reach one node.  Nothing here opens, makes or changes anything;
// util/safe_file.h writes by what inspectTarget tells.
//
// Links are followed as the kernel follows them: a relative link from the
// folder it stands in, at most 40 in a row.  A link inside /proc
// (/proc/PID/fd/N, and so /dev/stdout and /dev/fd/N at their end) is the
// kernel's door to an open file and its text no path: it is not followed,
// and the name stands for that open file.  A link in a sticky folder that
// everyone may write into (/tmp) whose owner is neither this process's user
// nor the folder's owner is not followed but refused, as the kernel's
// protected_symlinks rule refuses it.
#pragma once

#include <string>

// What a write to a target would meet.
enum class TargetKind {
    NewFile,         // nothing there yet: a file will be made
    RegularFile,     // a file that will be replaced whole
    Stream,          // a character device or a FIFO, written directly
    OpenFile,        // another open file of a process (/proc/PID/fd/N), written directly
    StandardOutput,  // this process's standard output
    StandardError,   // this process's standard error
    Refused,         // a directory, a block device, a socket, a loop of links
};

struct WriteTarget {
    TargetKind kind = TargetKind::Refused;
    std::string path;    // where the bytes go: absolute, links followed
    std::string reason;  // for Refused: why, e.g. "is a directory"
    int error = 0;       // errno behind a refusal, 0 when there was none
};

// Follows target's links and tells what stands there.  Touches nothing.
WriteTarget inspectTarget(const std::string& target);

// True when writes to a and b would end in one file (links followed; one
// inode for files that exist, one canonical path for names that do not).
bool sameFile(const std::string& a, const std::string& b);

// True when two outputs of one run would spoil each other: they end in one
// file, a FIFO or another process's open file.  Standard output and error
// and character devices take several writers in turn and never collide.
bool outputsCollide(const std::string& a, const std::string& b);

// True when writing output would replace or feed the file input is read
// from (a script, a bank, a data file, the file standard output goes to).
// Standard output and error and character devices never do.
bool outputReplacesInput(const std::string& output, const std::string& input);
