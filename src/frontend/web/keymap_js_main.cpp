// keymap_js FILE: writes the page's keymap.js (keymap_js.h) to FILE.  A
// program of the build machine: the web build makes it with the build
// machine's compiler and runs it before the site is put together.
#include <cstdio>
#include <string>

#include "frontend/web/keymap_js.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keymap_js FILE\n");
        return 2;
    }
    const std::string js = webfront::keymapJs();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(js.data(), 1, js.size(), out) == js.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
