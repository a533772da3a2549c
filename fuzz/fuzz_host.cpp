/*
 * Turns a program exit into a thrown ProgramExit, makes polling do nothing, and hands a target its
 * input as a file on disk.
 */
#include "fuzz_host.h"

#include <cstdio>
#include <unistd.h>

#include "platform/host.h"

namespace host {

void poll() {}

void exit(int status) { throw ProgramExit{status}; }

}  // namespace host

std::string fuzzInputFile(const uint8_t* data, size_t size, const char* suffix) {
    // The process id keeps parallel runs apart; within one, a repeated suffix overwrites the file.
    const std::string path = "/tmp/softkit-fuzz-" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

void quietStdout() {
    static bool done = false;
    if (!done) {
        done = std::freopen("/dev/null", "w", stdout) != nullptr;
    }
}
