// Prints what the docs must list, one a line: every option of softbody and
// its alias, then every key the window keeps for itself.  The docs check
// (cmake/check_docs.cmake) looks for each in the manual page and the README.
#include <cstdio>

#include "frontend/app/options.h"

int main() {
    for (const app::OptionSpec& option : app::optionTable()) {
        std::printf("%s\n", option.name);
        if (option.alias != nullptr) {
            std::printf("%s\n", option.alias);
        }
    }
    for (const app::WindowKey& k : app::windowKeys()) {
        std::printf("%s\n", k.key);
    }
    return 0;
}
