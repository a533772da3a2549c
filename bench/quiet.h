// Standard output sent to /dev/null while one is in scope: the program's
// start-up listing and statistics, which would otherwise fill a
// benchmark's report.
#pragma once

#include <unistd.h>

#include <cstdio>

struct Quiet {
    int saved = dup(STDOUT_FILENO);
    Quiet() {
        std::fflush(stdout);
        FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), STDOUT_FILENO);
        std::fclose(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};
