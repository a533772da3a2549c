// The hash a recording's check lines hold: the machine's state after a
// frame, as one 64-bit FNV-1a over, in this order,
//   the state dump (frontend/common/state_dump.h: every point of every
//   body, the camera, as `--dump` writes it),
//   the frame memory (64000 bytes, row after row),
//   the DAC (256 entries of red, green and blue, 6-bit values in bytes).
#pragma once

#include <cstdint>
#include <string>

namespace session {

uint64_t stateHash();

// The hash of a file's bytes (a data file a recording names); false when
// it is not a regular file or cannot be read.
bool fileHash(const std::string& path, uint64_t& hash);

}  // namespace session
