// float_table_check TABLE: the float table read by the number reader of
// this build (the module's, under WASI); each text read wrong on a line,
// then the count.  Status 0 when every text is read as its float.
#include <cstdio>

#include "sim/float_table_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: float_table_check TABLE\n");
        return 2;
    }
    const FloatTableResult r = checkFloatTable(argv[1]);
    for (const std::string& fault : r.faults) {
        std::printf("%s\n", fault.c_str());
    }
    std::printf("%d texts, %zu read wrong\n", r.texts, r.faults.size());
    return r.texts > 0 && r.faults.empty() ? 0 : 1;
}
