// The demo's camera: follows the cube, moved by the camera keys.
#pragma once

#include "display/camera.h"

// (0, 0, 0) at program start; written only by the demo driver.
extern CameraPosition Camera;
