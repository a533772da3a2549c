// Whole files written by the front ends (screenshots, dumps, recordings).
#pragma once

#include <string>

namespace headless {

// Writes bytes to a temporary file beside path, then renames it over path,
// so a failed write leaves any earlier file as it was.  False, with a
// one-line reason naming the file in error, when that cannot be done.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace headless
