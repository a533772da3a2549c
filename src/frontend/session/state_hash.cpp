/*
 * Boils the machine's state, or a data file's bytes, down to one number that can be compared for
 * equality.
 */
#include "frontend/session/state_hash.h"

#include "driver/camera.h"
#include "frontend/common/state_dump.h"
#include "platform/devices.h"
#include "util/fnv1a.h"
#include "util/input_file.h"

namespace session {

namespace {

// Far more than any body, world or palette file the demo reads.
constexpr size_t DATA_FILE_MAX_BYTES = 16u << 20;

}  // namespace

uint64_t stateHash() {
    const std::string dump = common::formatStateDump(Camera);
    uint64_t h = fnv1a(dump.data(), dump.size());
    // Each call continues from the hash so far, so changing the order of the parts would change
    // the result and recorded checks would stop matching.
    h = fnv1a(pc::vga.frame, pc::FRAME_BYTES, h);
    return fnv1a(&pc::vga.dac[0][0], sizeof pc::vga.dac, h);
}

bool fileHash(const std::string& path, uint64_t& hash) {
    std::string bytes;
    InputCheck check;
    // On failure hash keeps the caller's value, and the details in check go no further.
    if (!readInputFile(path, DATA_FILE_MAX_BYTES, bytes, check)) {
        return false;
    }
    hash = fnv1a(bytes.data(), bytes.size());
    return true;
}

}  // namespace session
