// Writing a whole file without losing the one it replaces.
#pragma once

#include <string>

// Writes bytes to a temporary file beside fileName and renames it over
// fileName only once every byte is on disk.  When the temporary file cannot
// be created, prints cannotCreate (the caller's own message) and returns
// false; when it cannot be written or renamed, prints
// "\ncouldn't write <fileName>", removes the temporary file and returns
// false.  Either way an existing fileName is left as it was.
bool writeFileSafely(const char* fileName, const std::string& bytes, const char* cannotCreate);
