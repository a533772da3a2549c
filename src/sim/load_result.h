// What a loader tells its caller: the file was taken, or the one-line fault
// it was turned away for.  The caller decides what a fault means; the demo
// ends the program with it.
#pragma once

struct LoadResult {
    bool ok = true;
    char message[256] = {};
};
