// Reading the files a program is handed: palettes, pictures, banks,
// scripts, images.
//
// Only regular files are read.  A FIFO, a device, a directory or a socket is
// refused by its status (links followed) before anything opens it: opening
// a FIFO without a writer blocks until one comes, a terminal blocks on its
// first read, and /dev/zero never ends.  Whole-file reads also stop at a
// limit the caller takes from its format, so no file makes a reader take
// memory without bound, even one that grows while it is read.
//
// What is left: the status check and std::fopen are two steps.  A FIFO put
// in the file's place between them still blocks in fopen, and standard C++
// can neither open without blocking nor ask an open stream what it is.  The
// check closes the door on every file that is already what it is when the
// program starts; only a file swapped while the program opens it gets past.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

enum class InputFault {
    None,
    Missing,     // nothing by that name
    NotRegular,  // a FIFO, a device, a directory, a socket
    TooLarge,    // more bytes than the caller's limit
    Unreadable,  // its status, opening it or reading it failed
};

struct InputCheck {
    InputFault fault = InputFault::None;
    std::filesystem::file_type type = std::filesystem::file_type::none;  // what the name is
    std::uintmax_t size = 0;  // its size when it is a regular file
    int error = 0;            // errno-style value of an Unreadable or Missing fault, 0 if none
};

// What path stands for, by its status alone; nothing is opened.  Missing,
// NotRegular, TooLarge (a regular file of more than maxBytes) or Unreadable
// (its status cannot be had).
InputCheck checkInputFile(const std::string& path, std::uintmax_t maxBytes = UINTMAX_MAX);

// checkInputFile, then std::fopen(path, "rb").  Null, with the fault in
// check, when the file is refused or cannot be opened.
std::FILE* openInputFile(const std::string& path, InputCheck& check, std::uintmax_t maxBytes = UINTMAX_MAX);

// The opening the program's own loaders share (the palette, pictures,
// banks).  fileName opened for reading when it names a regular file (links
// followed); otherwise null, with the line the loader prints in message:
//   "\ncouldn't read NAME: not a regular file"  for a FIFO, a device, a
//                                               directory, a socket
//   missing                                     for no name, nothing by
//                                               that name, or a file that
//                                               cannot be opened
std::FILE* openLoaderFile(const char* fileName, const char* missing, std::string& message);

// The whole file, never more than maxBytes.  False, with the fault in check,
// when it is refused, cannot be opened or read, or holds more than maxBytes
// (also when it grows past them while it is read).
bool readInputFile(const std::string& path, std::size_t maxBytes, std::string& bytes, InputCheck& check);

// One line naming the file and the fault, without a line end:
//   "x.pal: No such file or directory"
//   "x.pal: not a regular file (a FIFO)"
//   "x.pal: too large (1000 bytes, at most 768)"
std::string describeInputFault(const std::string& path, const InputCheck& check, std::uintmax_t maxBytes);

// "a FIFO", "a directory", "a character device", ...: what a refused name is.
const char* describeFileType(std::filesystem::file_type type);
