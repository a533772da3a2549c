// The state of every body and the camera as text, for checking a run.
//
// One line per point of each active slot, in slot and index order:
//   slot index x y z vx vy vz screenX screenY
// every float as C hexadecimal floating point (%a of the stored value), the
// screen positions in decimal; then one line
//   camera camX camY camZ
// in the same float format.
#pragma once

#include <string>

#include "display/camera.h"

namespace common {

std::string formatStateDump(const CameraPosition& camera);

// Writes formatStateDump(camera) to path; false, with a one-line reason in
// error, when it cannot be written.
bool writeStateDump(const std::string& path, const CameraPosition& camera, std::string& error);

}  // namespace common
