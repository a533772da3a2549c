#include "frontend/common/finish.h"

#include <cstdio>
#include <cstdlib>

namespace common {

namespace {

Finisher finisher = nullptr;

}  // namespace

void setFinisher(Finisher f) { finisher = f; }

void finishAndExit(int status) {
    if (finisher != nullptr) {
        // Cleared first: a finisher that itself ends the program runs once.
        Finisher f = finisher;
        finisher = nullptr;
        f();
    }
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace common
