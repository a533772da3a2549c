/*
 * Gates the program's reading of files on what the name stands for and how large it is. One
 * InputCheck carries the outcome through every step: the status check fills it, opening runs that
 * check first and adds its own failure, and the whole-file read adds growth and read errors. The
 * loader opening reduces the same result to a printable line, while the describing functions turn
 * an InputCheck into text afterwards.
 */
#include "util/input_file.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

InputCheck checkInputFile(const std::string& path, std::uintmax_t maxBytes) {
    InputCheck check;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    check.type = status.type();
    // Tested before ec, because a missing name may set ec as well and would otherwise be reported
    // as Unreadable.
    if (check.type == fs::file_type::not_found) {
        check.fault = InputFault::Missing;
        check.error = ec ? ec.value() : ENOENT;
        return check;
    }
    if (ec || check.type == fs::file_type::none) {
        check.fault = InputFault::Unreadable;
        check.error = ec.value();
        return check;
    }
    if (check.type != fs::file_type::regular) {
        check.fault = InputFault::NotRegular;
        return check;
    }
    check.size = fs::file_size(path, ec);
    // Must precede the limit test: a failed file_size returns the largest uintmax_t, which would
    // pass for a huge file.
    if (ec) {
        check.fault = InputFault::Unreadable;
        check.error = ec.value();
        return check;
    }
    // A file of exactly maxBytes passes. The size stays in check for describeInputFault to print.
    if (check.size > maxBytes) {
        check.fault = InputFault::TooLarge;
    }
    return check;
}

std::FILE* openInputFile(const std::string& path, InputCheck& check, std::uintmax_t maxBytes) {
    check = checkInputFile(path, maxBytes);
    if (check.fault != InputFault::None) {
        return nullptr;
    }
    // The name was a regular file a moment ago; see the header for what a
    // file swapped in at this point can still do.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        check.fault = errno == ENOENT ? InputFault::Missing : InputFault::Unreadable;
        check.error = errno;
    }
    return f;
}

std::FILE* openLoaderFile(const char* fileName, const char* missing, std::string& message) {
    message.clear();
    InputCheck check;
    // A null name leaves check at its default None, so it falls through to the missing message
    // below.
    std::FILE* f = fileName != nullptr ? openInputFile(fileName, check) : nullptr;
    if (f != nullptr) {
        return f;
    }
    if (check.fault == InputFault::NotRegular) {
        message = std::string("\ncouldn't read ") + fileName + ": not a regular file";
    } else {
        message = missing;
    }
    return nullptr;
}

bool readInputFile(const std::string& path, std::size_t maxBytes, std::string& bytes, InputCheck& check) {
    bytes.clear();
    std::FILE* f = openInputFile(path, check, maxBytes);
    if (f == nullptr) {
        return false;
    }
    // The check has passed, so size is at most maxBytes and the cast to size_t loses nothing.
    bytes.reserve(static_cast<std::size_t>(check.size));
    // One byte past the limit is asked for, so that a file which grew past
    // it since its size was taken is caught rather than cut.  The bytes go
    // straight into the string: a buffer of this size on the stack would
    // be the whole stack of the web module.
    constexpr std::size_t CHUNK = 65536;
    for (;;) {
        const std::size_t had = bytes.size();
        // Cannot wrap: the loop ends as soon as the string holds more than maxBytes.
        const std::size_t left = maxBytes - had;
        // With maxBytes 768 the first request is 769: a 768-byte file comes back short and ends
        // the loop, a 769th byte means TooLarge. With maxBytes 65536 a full chunk is read first,
        // then left is 0 and a single byte is asked for.
        const std::size_t want = left < CHUNK ? left + 1 : CHUNK;
        bytes.resize(had + want);
        const std::size_t n = std::fread(bytes.data() + had, 1, want, f);
        bytes.resize(had + n);
        if (had + n > maxBytes) {
            check.fault = InputFault::TooLarge;
            break;
        }
        // A short count means end of file or an error; ferror tells them apart after the loop.
        if (n < want) {
            break;
        }
    }
    if (check.fault == InputFault::None && std::ferror(f) != 0) {
        check.fault = InputFault::Unreadable;
        check.error = EIO;
    }
    std::fclose(f);
    if (check.fault != InputFault::None) {
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
    return true;
}

const char* describeFileType(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
        return "a regular file";
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::symlink:
        return "a symbolic link";
    case fs::file_type::not_found:
        return "nothing";
    default:
        return "of an unknown kind";
    }
}

std::string describeInputFault(const std::string& path, const InputCheck& check, std::uintmax_t maxBytes) {
    switch (check.fault) {
    case InputFault::None:
        return path + ": no fault";
    case InputFault::Missing:
        return path + ": " + std::generic_category().message(check.error != 0 ? check.error : ENOENT);
    case InputFault::NotRegular:
        return path + ": not a regular file (" + describeFileType(check.type) + ")";
    case InputFault::TooLarge:
        // A file that outgrew the limit during reading still has its earlier, smaller size here,
        // so that number is left out of the message. maxBytes must be the limit the check was made
        // with.
        if (check.size > maxBytes) {
            return path + ": too large (" + std::to_string(check.size) + " bytes, at most " +
                   std::to_string(maxBytes) + ")";
        }
        return path + ": too large (more than " + std::to_string(maxBytes) + " bytes)";
    case InputFault::Unreadable:
        break;
    }
    if (check.error != 0) {
        return path + ": cannot read: " + std::generic_category().message(check.error);
    }
    return path + ": cannot read";
}
