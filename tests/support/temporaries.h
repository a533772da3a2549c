// The file writer's temporaries (.softkit-<hex>.part) left in a folder: a
// write that finished or gave up must leave none.
#pragma once

#include <filesystem>
#include <string>

inline int temporariesIn(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        n += e.path().filename().string().rfind(".softkit-", 0) == 0;
    }
    return n;
}
